# --estimator standard on run, scan and batch: the examples' NAT2 phenotype, every output byte for
# byte (the texts' estimator line, the estimates file's comment line, the tables' last column),
# the scan the same on one thread and on three; --starts and --seed need --estimator.
set(standard ${VELMORA_CLI_DATA}/cli_standard)
set(standard_nat2 ${PROJECT_SOURCE_DIR}/examples/nat2_adr.txt)

velmora_cli_case(standard_run EXIT 0
  ARGS run --data ${standard_nat2} --genotype 1,1,0,3,1,0,1 --estimator standard --starts 2 --seed 7
       --population-out pop.txt --risk-out risk.txt --estimates est.txt
  COMPARE pop.txt>${standard}/population.txt risk.txt>${standard}/risk.txt
          est.txt>${standard}/estimates.txt)
foreach(jobs 1 3)
  velmora_cli_case(standard_scan_jobs_${jobs} EXIT 0
    ARGS scan --data ${standard_nat2} --model all --estimator standard --jobs ${jobs} --out scan.tsv
         --texts scan.txt
    COMPARE scan.tsv>${standard}/nat2_all.tsv scan.txt>${standard}/nat2_all.txt
    STDERR "estimator: standard (textbook likelihood at its maximum; 5 starts, seed 1;")
endforeach()
velmora_cli_case(standard_batch EXIT 0
  ARGS batch --control ${PROJECT_SOURCE_DIR}/examples/control.txt --phenotype NAT2副作用
       --vcf ${PROJECT_SOURCE_DIR}/examples/nat2_patients.vcf --estimator standard --out batch.tsv
  COMPARE batch.tsv>${standard}/batch.tsv
  STDERR "4 samples, 4 distinct genotypes estimated" "estimator: standard")
velmora_cli_case(standard_starts_need_estimator EXIT 2
  ARGS run --data ${standard_nat2} --genotype 1,1,0,3,1,0,1 --starts 3
  STDERR "--starts requires --estimator")
velmora_cli_case(standard_unknown_estimator EXIT 2
  ARGS run --data ${standard_nat2} --genotype 1,1,0,3,1,0,1 --estimator textbook
  STDERR "--estimator")
