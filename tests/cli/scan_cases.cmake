# velmora-cli scan: the examples' NAT2 phenotype under every model, its table and Japanese text
# byte for byte, the same on one thread and on three and from the control table; permutations the
# same on one thread, on four and from two shards' parts; partial targets; the refusals.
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

# 19 permutations: the smallest family-wise p is 1/20, not below 0.05, so the text and the summary
# call no row associated.
set(scan_permuted scan --data ${scan_nat2} --model all --permutations 19 --seed 5)
foreach(jobs 1 4)
  velmora_cli_case(scan_permutations_jobs_${jobs} EXIT 0
    ARGS ${scan_permuted} --jobs ${jobs} --out scan.tsv --texts scan.txt
    COMPARE scan.tsv>${scan}/nat2_permutations.tsv scan.txt>${scan}/nat2_permutations.txt
    STDERR "p_perm 0.05, p_fwer 0.05" "no haplotype is associated at 0.05: the smallest adjusted p is 0.05 (family-wise")
endforeach()
foreach(part 1-7 8-19)
  string(REPLACE "-" ":" range ${part})
  velmora_cli_case(scan_permutation_part_${part} EXIT 0
    ARGS ${scan_permuted} --jobs 2 --permutation-range ${range} --permutation-out part.tsv
    COMPARE part.tsv>${scan}/nat2_permutations_${part}.tsv MISSING scan.tsv)
endforeach()
velmora_cli_case(scan_permutation_merge EXIT 0
  ARGS ${scan_permuted} --jobs 2 --out scan.tsv --texts scan.txt
       --permutation-files ${scan}/nat2_permutations_8-19.tsv ${scan}/nat2_permutations_1-7.tsv
  COMPARE scan.tsv>${scan}/nat2_permutations.tsv scan.txt>${scan}/nat2_permutations.txt)
# Parts that do not make one run are refused, naming the file; nothing is written.
foreach(refusal "missing|nat2_permutations_1-7.tsv|permutation 8 is in no file"
                "twice|nat2_permutations_1-7.tsv,nat2_permutations_1-7.tsv|permutation 1 is in"
                "seed|nat2_permutations_8-19.tsv|made with --permutations 19 --seed 5, not 19 and 6"
                "rows|nat2_permutations_8-19.tsv|its rows differ"
                "data|nat2_permutations_8-19.tsv|made from another data file"
                "cut|nat2_all.tsv|line 1: permutation file: not a permutation file"
                "damaged|damaged_part.tsv,nat2_permutations_8-19.tsv|line 24: permutation file: expected the line max<TAB>3")
  string(REPLACE "|" ";" fields "${refusal}")
  list(GET fields 0 name)
  list(GET fields 1 files)
  list(GET fields 2 message)
  string(REPLACE "," ";" files "${files}")
  list(TRANSFORM files PREPEND ${scan}/)
  set(data ${scan_nat2})
  set(seed 5)
  set(model all)
  if(name STREQUAL "seed")
    set(seed 6)
  elseif(name STREQUAL "rows")
    set(model GENOTYPE)
  elseif(name STREQUAL "data")
    set(data ${VELMORA_CLI_DATA}/estimability/thin.txt)
  endif()
  velmora_cli_case(scan_permutation_refused_${name} EXIT 3
    ARGS scan --data ${data} --model ${model} --permutations 19 --seed ${seed} --out scan.tsv
         --permutation-files ${files}
    STDERR "${message}" MISSING scan.tsv)
endforeach()
foreach(range 0:3 5:4 3:20 x)
  velmora_cli_case(scan_permutation_range_${range} EXIT 2
    ARGS ${scan_permuted} --permutation-range ${range} --permutation-out part.tsv
    STDERR "--permutation-range" MISSING part.tsv)
endforeach()
velmora_cli_case(scan_seed_needs_a_use EXIT 2 ARGS scan --data ${scan_nat2} --seed 3 STDERR "--seed")
# Single alleles and pairs: `*` at the open loci in the pattern and the alleles; the strongest
# target is a pair of alleles.
velmora_cli_case(scan_candidates_all EXIT 0
  ARGS scan --data ${scan_nat2} --model RECESSIVE --candidates all --jobs 2
  STDOUT "\n1\t*1****0\t*T****G\t0.218799\tRECESSIVE\t" "\t****1**\t****A**\t0.194817\tRECESSIVE\t"
         "\t0100100\tGTTCAAG\t0.194817\tRECESSIVE\t"
  STDERR "72 candidate haplotypes" "strongest: *1****0 (*T****G) RECESSIVE, statistic 12.452")
