# The classification sets of R's mlbench package (Debian's r-cran-mlbench) as CSV files, features
# then the class number (0 to C - 1), one sample a row; samples with a missing value dropped,
# factors of numbers read as those numbers, yes/no as 1/0.
# usage: Rscript mlbench_sets.R OUT_DIR    (prints name, samples, features, classes per set)
library(mlbench)
out <- commandArgs(TRUE)[1]
num <- function(df) as.data.frame(lapply(df, function(v) if (is.logical(v)) as.numeric(v) else as.numeric(as.character(v))))
sets <- list(
  Sonar = function() { data(Sonar); list(Sonar[, 1:60], Sonar$Class) },
  PimaIndiansDiabetes = function() { data(PimaIndiansDiabetes); list(PimaIndiansDiabetes[, 1:8], PimaIndiansDiabetes$diabetes) },
  Ionosphere = function() { data(Ionosphere); list(num(Ionosphere[, 1:34]), Ionosphere$Class) },
  Glass = function() { data(Glass); list(Glass[, 1:9], Glass$Type) },
  Vehicle = function() { data(Vehicle); list(Vehicle[, 1:18], Vehicle$Class) },
  Satellite = function() { data(Satellite); list(Satellite[, 1:36], Satellite$classes) },
  # the speaker (V1) is no feature of the vowel
  Vowel = function() { data(Vowel); list(Vowel[, 2:10], Vowel$Class) },
  LetterRecognition = function() { data(LetterRecognition); list(LetterRecognition[, 2:17], LetterRecognition$lettr) },
  Shuttle = function() { data(Shuttle); list(Shuttle[, 1:9], Shuttle$Class) },
  BreastCancer = function() { data(BreastCancer); list(num(BreastCancer[, 2:10]), BreastCancer$Class) },
  DNA = function() { data(DNA); list(num(DNA[, 1:180]), DNA$Class) },
  Zoo = function() { data(Zoo); list(num(Zoo[, 1:16]), Zoo$type) })
for (name in names(sets)) {
  s <- sets[[name]](); X <- s[[1]]; y <- as.integer(factor(s[[2]])) - 1
  ok <- complete.cases(X); X <- X[ok, , drop = FALSE]; y <- y[ok]
  write.table(cbind(X, y), file.path(out, paste0(name, ".csv")), sep = ",", row.names = FALSE, col.names = FALSE)
  cat(name, nrow(X), ncol(X), length(unique(y)), "\n")
}
