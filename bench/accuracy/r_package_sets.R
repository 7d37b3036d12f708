# The real classification sets of R packages as CSV files, features then the class number (0 to
# C - 1), one sample a row; samples with a missing value dropped. From mlbench (Debian's
# r-cran-mlbench), the sets of development: factors of numbers read as those numbers, yes/no as 1/0.
# From kernlab, modeldata, TH.data and MASS, the sets added after the fit's defaults were fixed
# (marked "added" in the listing): their numeric columns, and each two-level factor as 0/1. From
# caret, AER and mlbench, four more added after the normal scores were chosen (marked "latest"),
# and from modeldata and caret eight more added after the principal axes were chosen (marked
# "newest"), the same way.
# usage: Rscript r_package_sets.R OUT_DIR    (prints name, samples, features, classes, group per set)
suppressMessages({
  library(mlbench); library(kernlab); library(modeldata); library(TH.data); library(MASS)
  library(caret); library(AER)
})
out <- commandArgs(TRUE)[1]
num <- function(df) as.data.frame(lapply(df, function(v) if (is.logical(v)) as.numeric(v) else as.numeric(as.character(v))))
# The numeric columns and the two-level factors (0 for the first level) of df, but those dropped.
features <- function(df, drop = character(0)) {
  df <- as.data.frame(df)[, setdiff(names(df), drop), drop = FALSE]
  kept <- Filter(function(v) is.numeric(v) || (is.factor(v) && nlevels(v) == 2), df)
  as.data.frame(lapply(kept, function(v) if (is.factor(v)) as.numeric(v) - 1 else as.numeric(v)))
}
loaded <- function(name, package) { e <- new.env(); data(list = name, package = package, envir = e); get(name, envir = e) }
development <- list(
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
added <- list(
  spam = function() { d <- loaded("spam", "kernlab"); list(features(d, "type"), d$type) },
  musk = function() { d <- loaded("musk", "kernlab"); list(features(d, "Class"), d$Class) },
  # the cells' split into training and test (case) is no feature
  cells = function() { d <- loaded("cells", "modeldata"); list(features(d, c("case", "class")), d$class) },
  penguins = function() { d <- loaded("penguins", "modeldata"); list(features(d, "species"), d$species) },
  ad_data = function() { d <- loaded("ad_data", "modeldata"); list(features(d, "Class"), d$Class) },
  mlc_churn = function() { d <- loaded("mlc_churn", "modeldata"); list(features(d, "churn"), d$churn) },
  two_class_dat = function() { d <- loaded("two_class_dat", "modeldata"); list(features(d, "Class"), d$Class) },
  attrition = function() { d <- loaded("attrition", "modeldata"); list(features(d, "Attrition"), d$Attrition) },
  GlaucomaM = function() { d <- loaded("GlaucomaM", "TH.data"); list(features(d, "Class"), d$Class) },
  # the time to recurrence or to the last visit comes with the outcome: no feature
  wpbc = function() { d <- loaded("wpbc", "TH.data"); list(features(d, c("status", "time")), d$status) },
  # the species and the sex together, from the five measurements (index is a row number)
  crabs = function() { d <- loaded("crabs", "MASS"); list(features(d, c("sp", "sex", "index")), interaction(d$sp, d$sex)) })
latest <- list(
  GermanCredit = function() { d <- loaded("GermanCredit", "caret"); list(features(d, "Class"), d$Class) },
  # the oils' fatty acids and their types come as two objects of one data set
  oil = function() { e <- new.env(); data(list = "oil", package = "caret", envir = e); list(features(e$fattyAcids), e$oilType) },
  CreditCard = function() { d <- loaded("CreditCard", "AER"); list(features(d, "card"), d$card) },
  HouseVotes84 = function() { data(HouseVotes84); list(features(HouseVotes84, "Class"), HouseVotes84$Class) })
# caret keeps a set's features and its classes as two objects of one data set
pair <- function(name, X, y) { e <- new.env(); data(list = name, package = "caret", envir = e); list(features(e[[X]]), e[[y]]) }
newest <- list(
  hpc_data = function() { d <- loaded("hpc_data", "modeldata"); list(features(d, "class"), d$class) },
  credit_data = function() { d <- loaded("credit_data", "modeldata"); list(features(d, "Status"), d$Status) },
  wa_churn = function() { d <- loaded("wa_churn", "modeldata"); list(features(d, "churn"), d$churn) },
  stackoverflow = function() { d <- loaded("stackoverflow", "modeldata"); list(features(d, "Remote"), d$Remote) },
  scat = function() { d <- loaded("scat", "modeldata"); list(features(d, "Species"), d$Species) },
  dhfr = function() { e <- new.env(); data(list = "dhfr", package = "caret", envir = e); list(features(e$dhfr, "Y"), e$dhfr$Y) },
  cox2 = function() pair("cox2", "cox2Descr", "cox2Class"),
  mdrr = function() pair("mdrr", "mdrrDescr", "mdrrClass"))
for (group in c("development", "added", "latest", "newest")) {
  sets <- get(group)
  for (name in names(sets)) {
    s <- sets[[name]](); X <- s[[1]]; y <- as.integer(factor(s[[2]])) - 1
    ok <- complete.cases(X) & !is.na(y); X <- X[ok, , drop = FALSE]; y <- y[ok]
    write.table(cbind(X, y), file.path(out, paste0(name, ".csv")), sep = ",", row.names = FALSE, col.names = FALSE)
    cat(name, nrow(X), ncol(X), length(unique(y)), group, "\n")
  }
}
