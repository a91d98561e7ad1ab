# velmora-cli scan: the examples' NAT2 phenotype under every model, its table and Japanese text
# byte for byte, the same on one thread and on three and from the control table; the refusals.
set(scan ${VELMORA_CLI_DATA}/cli_scan)
set(scan_nat2 ${PROJECT_SOURCE_DIR}/examples/nat2_adr.txt)
set(scan_strongest "strongest: 0100100 (GTTCAAG) RECESSIVE, statistic 10.752, df 1")

velmora_cli_case(scan_all_models EXIT 0
  ARGS scan --data ${scan_nat2} --model all --jobs 1 --out scan.tsv --texts scan.txt
  COMPARE scan.tsv>${scan}/nat2_all.tsv scan.txt>${scan}/nat2_all.txt
  STDERR "49 affected, 551 unaffected subjects; 5 candidate haplotypes (frequency >= 0.01), 13 tests, 0 failed, 2 not tested (a class not estimable)"
         "${scan_strongest}")
velmora_cli_case(scan_threads_and_control_table EXIT 0
  ARGS scan --control ${PROJECT_SOURCE_DIR}/examples/control.txt --phenotype NAT2副作用 --model all
       --jobs 3 --out scan.tsv
  COMPARE scan.tsv>${scan}/nat2_all.tsv STDERR "${scan_strongest}")
# Without --model the data file's own model word: RECESSIVE rows only.
velmora_cli_case(scan_file_model EXIT 0
  ARGS scan --data ${scan_nat2} STDOUT "\t0100100\tGTTCAAG\t0.194817\tRECESSIVE\t" STDERR "3 tests, 0 failed, 2 not tested")
velmora_cli_case(scan_help EXIT 0 ARGS scan --help
  STDOUT --data --control --model --min-frequency --jobs --out --texts "no keyed-in genotype")

velmora_cli_case(scan_no_affected EXIT 3
  ARGS scan --data ${scan}/no_affected.txt --out scan.tsv --texts scan.txt
  STDERR "no_affected.txt: a scan compares affected (phenotype 1) and unaffected (phenotype 0)"
         "the file has 0 affected and 3 unaffected, so there is nothing to test"
  MISSING scan.tsv scan.txt)
velmora_cli_case(scan_unknown_mode EXIT 3
  ARGS scan --data ${VELMORA_CLI_DATA}/cli_run_unknown_mode/data.txt --out scan.tsv
  STDERR "no known inheritance model" "--model names the model" MISSING scan.tsv)
velmora_cli_case(scan_unknown_mode_with_model EXIT 0
  ARGS scan --data ${VELMORA_CLI_DATA}/cli_run_unknown_mode/data.txt --model GENOTYPE --out scan.tsv
  EXISTS scan.tsv)
foreach(frequency 0 0.6 -1 x)
  velmora_cli_case(scan_min_frequency_${frequency} EXIT 2
    ARGS scan --data ${scan_nat2} --min-frequency ${frequency} --out scan.tsv
    STDERR "--min-frequency" MISSING scan.tsv)
endforeach()
# One half is the highest lowest frequency: NAT2 keeps its commonest haplotype, MTHFR has none
# (a table of the header alone).
velmora_cli_case(scan_min_frequency_half EXIT 0
  ARGS scan --data ${scan_nat2} --min-frequency 0.5 --model all --out scan.tsv
  STDERR "1 candidate haplotypes" "strongest: 0000000")
velmora_cli_case(scan_no_candidate EXIT 0
  ARGS scan --data ${PROJECT_SOURCE_DIR}/examples/mthfr_eff.txt --min-frequency 0.5 --out scan.tsv
  STDERR "0 candidate haplotypes" "nothing was tested" EXISTS scan.tsv)
velmora_cli_case(scan_bad_model EXIT 2 ARGS scan --data ${scan_nat2} --model ADDITIVE STDERR --model)
velmora_cli_case(scan_missing_data_file EXIT 3 ARGS scan --data missing.txt STDERR "missing.txt" "cannot open")
velmora_cli_case(scan_unwritable_out EXIT 3
  ARGS scan --data ${scan_nat2} --out no/such/folder/scan.tsv --texts scan.txt
  STDERR "cannot write" EXISTS scan.txt)
velmora_cli_case(scan_memory_limit_refusal EXIT 3
  ARGS scan --data ${scan_nat2} --memory-limit 1 --out scan.tsv
  STDERR "too ambiguous: the run would hold " MISSING scan.tsv)
