# Writes a data set of R's adegenet package as a count table that vurn
# reads (population, locus, allele, count), for the pictures' checks on
# real data:
#
#     Rscript tools/adegenet_counts.R eHGDP ehgdp.tsv
#     Rscript tools/adegenet_counts.R nancycats nancycats.tsv
#
# Populations are named by the data set's popInfo$Population where it has
# one (eHGDP), else by its population factor.
args <- commandArgs(trailingOnly = TRUE)
suppressMessages(library(adegenet))
name <- args[1]; out <- args[2]
e <- new.env(); data(list = name, envir = e); g <- get(name, envir = e)
if (!is.null(g@other$popInfo) && !is.null(g@other$popInfo$Population)) {
  lab <- as.character(g@other$popInfo$Population)[match(as.character(pop(g)), as.character(g@other$popInfo$Label))]
  pop(g) <- factor(lab, levels = unique(lab))
}
gp <- genind2genpop(g, quiet = TRUE)
tab <- gp@tab
loc <- as.character(gp@loc.fac)
al <- unlist(gp@all.names, use.names = FALSE)
con <- file(out, "w")
writeLines("population\tlocus\tallele\tcount", con)
for (p in seq_len(nrow(tab))) {
  keep <- which(!is.na(tab[p, ]) & tab[p, ] > 0)
  if (length(keep)) writeLines(paste(rownames(tab)[p], loc[keep], al[keep], tab[p, keep], sep = "\t"), con)
}
close(con)
