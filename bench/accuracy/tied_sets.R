# Small, coarsely rounded development sets: 2 to 4 correlated features of a real set, each rounded
# to a step of about a quarter of its standard deviation (1, 2 or 5 times a power of ten, at least
# 1 for a feature of whole numbers), 250 samples drawn at random from a larger set. Many samples
# then share values and neighbours tie, which is where a leave-one-out choice among many settings
# picks noise. Written as CSV files like r_package_sets.R's: features then the class number
# (0 to C - 1), one sample a row, samples with a missing value dropped.
# usage: Rscript tied_sets.R OUT_DIR    (prints name, samples, features, classes, "tied" per set)
suppressMessages({ library(mlbench); library(modeldata); library(MASS); library(carData) })
out <- commandArgs(TRUE)[1]
loaded <- function(name, package) { e <- new.env(); data(list = name, package = package, envir = e); get(name, envir = e) }
# The largest of 1, 2 and 5 times a power of ten at most a quarter of the standard deviation.
step_of <- function(v) {
  target <- sd(v) / 4
  steps <- c(1, 2, 5) * 10^floor(log10(target))
  step <- max(steps[steps <= target])
  if (all(v == round(v))) max(step, 1) else step
}
coarse <- function(v) { step <- step_of(v); round(v / step) * step }
sets <- list(
  davis = function() { d <- loaded("Davis", "carData"); list(d[, c("weight", "height")], d$sex) },
  salaries = function() { d <- loaded("Salaries", "carData"); list(d[, c("yrs.since.phd", "yrs.service")], d$rank) },
  survey = function() { d <- loaded("survey", "MASS"); list(d[, c("Wr.Hnd", "NW.Hnd", "Height")], d$Sex) },
  penguin_sex = function() { d <- loaded("penguins", "modeldata"); list(d[, c("flipper_length_mm", "body_mass_g")], d$sex) },
  pima = function() { d <- loaded("PimaIndiansDiabetes2", "mlbench"); list(d[, c("glucose", "insulin", "triceps", "mass")], d$diabetes) },
  glass = function() { d <- loaded("Glass", "mlbench"); list(d[, c("RI", "Ca")], d$Type) },
  two_class = function() { d <- loaded("two_class_dat", "modeldata"); list(d[, c("A", "B")], d$Class) },
  crab_sex = function() { d <- loaded("crabs", "MASS"); list(d[, c("FL", "RW", "CL")], d$sex) },
  iris = function() list(iris[, c("Petal.Length", "Petal.Width")], iris$Species),
  cell_size = function() { d <- loaded("BreastCancer", "mlbench")
    list(as.data.frame(lapply(d[, c("Cell.size", "Cell.shape", "Bare.nuclei")], function(v) as.numeric(as.character(v)))), d$Class) },
  vehicle = function() { d <- loaded("Vehicle", "mlbench"); list(d[, c("Comp", "Circ", "D.Circ")], d$Class) })
for (name in names(sets)) {
  s <- sets[[name]](); X <- as.data.frame(s[[1]]); y <- s[[2]]
  ok <- complete.cases(X) & !is.na(y); X <- X[ok, , drop = FALSE]; y <- droplevels(factor(y[ok]))
  set.seed(1)
  if (nrow(X) > 250) { keep <- sort(sample(nrow(X), 250)); X <- X[keep, , drop = FALSE]; y <- droplevels(y[keep]) }
  X <- as.data.frame(lapply(X, coarse))
  write.table(cbind(X, as.integer(y) - 1), file.path(out, paste0(name, "_tied.csv")), sep = ",",
              row.names = FALSE, col.names = FALSE)
  cat(paste0(name, "_tied"), nrow(X), ncol(X), nlevels(y), "tied",
      "distinct:", sapply(X, function(v) length(unique(v))), "cor:", round(cor(X)[1, -1], 2), "\n")
}
