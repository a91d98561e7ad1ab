# What a number rests on (included from CMakeLists.txt): a target nobody carries (absent.txt:
# DOMINANT GT) and a class of four subjects (thin.txt: RECESSIVE AT), across run's status and
# standard error and the batch table; the prevalence correction and its usage errors.
set(estimability ${VELMORA_CLI_DATA}/estimability)
set(estimability_inputs ${estimability}/control.txt>control.txt ${estimability}/absent.txt>absent.txt
                        ${estimability}/thin.txt>thin.txt ${estimability}/sheet.tsv>sheet.tsv)
set(absent_class "subjects with GT (one copy or two): 0.00 expected subjects of the data file (0.00 affected), fewer than 1")
set(thin_class "subjects with two copies of AT: 4.00 expected subjects of the data file (2.00 affected), fewer than 5")

# The texts are written as ever; the status says a class of the model is not estimable.
velmora_cli_case(run_not_estimable EXIT 4
  ARGS run --data ${estimability}/absent.txt --genotype 0,0 --risk-out risk.txt
  STDERR "cohort values: case share 0.3000 (12 affected, 28 unaffected in the data file)"
         "warning: the target GT has an estimated frequency of 0.000000, below the reporting cut"
         "velmora-cli: not estimable: ${absent_class}"
  EXISTS risk.txt)
velmora_cli_case(run_thinly_informed EXIT 0
  ARGS run --data ${estimability}/thin.txt --genotype 0,2 --prevalence 0.02
  STDOUT "発症確率 = 0.5000"
  STDERR "warning: thinly informed: ${thin_class}"
         "population values at prevalence 0.02 (the cohort's case share 0.3000 corrected):"
         "penetrance with two copies of AT = 0.0455 (95% CI 0.0057 - 0.2840)"
         "onset probability of the keyed-in genotype = 0.0455 (95% CI 0.0057 - 0.2840)")
velmora_cli_case(run_prevalence_not_estimable EXIT 4
  ARGS run --data ${estimability}/absent.txt --genotype 1,2 --prevalence 0.02
  STDERR "penetrance with GT (one copy or two) = not estimable"
         "onset probability of the keyed-in genotype = not estimable")
velmora_cli_case(run_prevalence_without_cases EXIT 3
  ARGS run --data ${VELMORA_CLI_DATA}/cli_scan/no_affected.txt --genotype 0,0 --prevalence 0.1
  STDERR "--prevalence 0.1 cannot be applied: the data file has 0 affected and 3 unaffected subjects")
foreach(k 0 1 1.5 x)
  velmora_cli_case(run_prevalence_${k} EXIT 2
    ARGS run --data ${estimability}/thin.txt --genotype 0,0 --prevalence ${k}
    STDERR "the prevalence must be more than 0 and less than 1, not ${k}")
endforeach()

# P5 is a certain carrier of GT: not estimable, a bad row with no risk; P3 (two copies of AT)
# rests on four subjects.
velmora_cli_case(batch_not_estimable EXIT 3
  COPY ${estimability_inputs}
  ARGS batch --control control.txt --phenotype absent --samples sheet.tsv --out results.tsv
  COMPARE results.tsv>${estimability}/absent_results.tsv
  STDERR "5 samples, 5 distinct genotypes estimated, 1 bad row, 0 failed")
velmora_cli_case(batch_thinly_informed_prevalence EXIT 0
  COPY ${estimability_inputs}
  ARGS batch --control control.txt --phenotype thin --samples sheet.tsv --out results.tsv
       --prevalence 0.02
  COMPARE results.tsv>${estimability}/thin_results.tsv
  STDERR "5 samples, 5 distinct genotypes estimated, 0 bad rows, 0 failed")
velmora_cli_case(scan_prevalence EXIT 0
  ARGS scan --data ${estimability}/thin.txt --model all --prevalence 0.02 --out scan.tsv
  COMPARE scan.tsv>${estimability}/thin_scan.tsv)

# rs1801279 is G in every subject: a target naming its A is carried by nobody.
velmora_cli_case(import_absent_target EXIT 0
  ARGS import --vcf ${PROJECT_SOURCE_DIR}/examples/nat2_cohort.vcf
       --phenotypes ${PROJECT_SOURCE_DIR}/examples/nat2_phenotypes.tsv
       --loci rs1801279,rs1041983,rs1801280,rs1799929,rs1799930,rs1208,rs1799931
       --model DOMINANT --target 1000000 --out imported.txt
  STDERR "warning: no subject can carry the target A,C,T,C,G,A,G"
  EXISTS imported.txt)
