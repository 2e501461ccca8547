#!/usr/bin/env bash
# The workflow through Slurm: starts a one-node Slurm cluster of this
# machine in a scratch folder (munged, slurmctld and slurmd, each with its
# own key, socket, ports and state there), runs the workflow's comparison
# with the whole file (workflow_test.py run) through the profile
# workflow/slurm, and stops the daemons it started.
#
#   tests/workflow/slurm_test.sh VURN SOURCE_DIR SCRATCH
#
# Exits 77 (a skip for ctest) with the reason when Slurm cannot be started
# here: not root (slurmd runs jobs as their users), the Debian packages
# slurm-wlm and munge missing, or a daemon that does not come up.
set -uo pipefail
vurn=$1 source=$(cd "$2" && pwd) scratch=$3

skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "slurmd must run as root to start jobs"
for tool in munged slurmctld slurmd sbatch scontrol sinfo snakemake; do
  command -v "$tool" >/dev/null || skip "$tool not found (Debian packages slurm-wlm, munge, snakemake)"
done

rm -rf "$scratch" && mkdir -p "$scratch/state" "$scratch/spool" || exit 1
scratch=$(cd "$scratch" && pwd)
started=()
stop() {
  for pidfile in "${started[@]}"; do
    [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
  done
}
trap stop EXIT

# munged refuses a socket in a folder that not everyone may enter (a build
# folder under a private temporary folder is one): its socket and key go to
# a folder of their own in /tmp, removed at the end.
sock=$(mktemp -d /tmp/vurn-munge.XXXXXX) && chmod 755 "$sock" || exit 1
trap 'stop; rm -rf "$sock"' EXIT

# Munge with a key of its own on a socket of its own.
head -c 1024 /dev/urandom >"$sock/munge.key" && chmod 600 "$sock/munge.key"
munged --key-file="$sock/munge.key" --socket="$sock/munge.sock" \
  --pid-file="$scratch/munged.pid" --log-file="$scratch/munged.log" \
  --seed-file="$scratch/munged.seed" || skip "munged did not start (see $scratch/munged.log)"
started+=("$scratch/munged.pid")

# Two free ports for the daemons.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
host=$(hostname -s)
cat >"$scratch/slurm.conf" <<EOF
ClusterName=vurntest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$sock/munge.sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=1000 State=UNKNOWN
PartitionName=vurn Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$scratch/slurm.conf
slurmctld -c -f "$SLURM_CONF" || skip "slurmctld did not start (see $scratch/slurmctld.log)"
started+=("$scratch/slurmctld.pid")
slurmd -f "$SLURM_CONF" -N "$host" || skip "slurmd did not start (see $scratch/slurmd.log)"
started+=("$scratch/slurmd.pid")
for ((i = 0; i < 30; i++)); do
  sinfo -h -o %t 2>/dev/null | grep -qx idle && break
  sleep 1
done
sinfo -h -o %t 2>/dev/null | grep -qx idle ||
  skip "the node did not become idle: $(sinfo -h -o '%t %E' 2>&1) (see $scratch/slurmd.log)"

cd "$scratch" || exit 1
python3 "$source/tests/workflow/workflow_test.py" run "$vurn" "$source" "$scratch/run" \
  --profile "$source/workflow/slurm"
status=$?
# Every job went through Slurm: its output files are there.
if [ $status = 0 ] && [ -z "$(ls "$scratch"/run/slurm-logs/summarize-*.out 2>/dev/null)" ]; then
  echo "FAILED: no job ran through Slurm"
  status=1
fi
exit $status
