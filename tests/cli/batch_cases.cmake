# velmora-cli batch (included from CMakeLists.txt, which defines velmora_cli_case).
# The sheet holds duplicate genotypes, choice texts, a bad row (code 7), a Japanese sample ID and
# one that names a path; the risk texts must equal those of `run` (risk_homozygous/risk.txt).
set(batch ${VELMORA_CLI_DATA}/cli_batch)
set(batch_inputs ${VELMORA_CLI_DATA}/cli_run_control/control.txt>control.txt
                 ${VELMORA_CLI_DATA}/risk_homozygous/data.txt>data.txt)
foreach(sheet utf8 cp932)
  foreach(jobs 1 2)
    velmora_cli_case(batch_${sheet}_jobs${jobs} EXIT 3
      COPY ${batch_inputs} ${batch}/sheet_${sheet}.tsv>sheet.tsv
      ARGS batch --control control.txt --phenotype 例：劣性モデル --samples sheet.tsv
           --jobs ${jobs} --out results.tsv --texts-dir texts
      COMPARE results.tsv>${batch}/expected.tsv
              texts/P1.txt>${VELMORA_CLI_DATA}/risk_homozygous/risk.txt
              texts/P3.txt>${VELMORA_CLI_DATA}/risk_homozygous/risk.txt
      STDERR "6 samples, 4 distinct genotypes estimated, 1 bad row, 0 failed"
      EXISTS texts/P2.txt texts/患者5.txt texts/_._P6.txt
      MISSING estimates.txt texts/P4.txt P6.txt)
  endforeach()
endforeach()
velmora_cli_case(batch_all_good_stdout EXIT 0
  COPY ${batch_inputs} ${batch}/good.tsv>good.tsv
  ARGS batch --control control.txt --phenotype 例：劣性モデル --samples good.tsv
  STDOUT "sample_id\tSNP1\tSNP2\trisk\t" "\nP1\t0\t0\t0.1818\t0.18181818181818182\t0.0328\t"
  MISSING estimates.txt)
velmora_cli_case(batch_missing_locus_column EXIT 3
  COPY ${batch_inputs}
  ARGS batch --control control.txt --phenotype 例：劣性モデル --samples ${batch}/missing_column.tsv
       --out results.tsv
  STDERR "no column for the locus \"SNP1\"" MISSING results.tsv)
velmora_cli_case(batch_missing_sheet EXIT 3
  COPY ${batch_inputs}
  ARGS batch --control control.txt --phenotype 例：劣性モデル --samples nothing.tsv
  STDERR "nothing.tsv" "cannot open")
velmora_cli_case(batch_usage_no_samples EXIT 2
  COPY ${batch_inputs} ARGS batch --control control.txt --phenotype 例：劣性モデル)
velmora_cli_case(batch_usage_zero_jobs EXIT 2
  COPY ${batch_inputs}
  ARGS batch --control control.txt --phenotype 例：劣性モデル --samples ${batch}/good.tsv --jobs 0)
velmora_cli_case(batch_usage_unknown_phenotype EXIT 2
  COPY ${batch_inputs}
  ARGS batch --control control.txt --phenotype 無い表現型 --samples ${batch}/good.tsv
  STDERR "is not in")
velmora_cli_case(batch_help EXIT 0 ARGS batch --help
  STDOUT --control --phenotype --samples --out --jobs --texts-dir "~2" "Exit status")

# Patients from a VCF (REF/ALT of rs1208 the other way round than in the data file) and the same
# from plink2's fileset give the same rows; a missing locus or other alleles are named in the
# row's status.
set(batch_vcf ${VELMORA_CLI_DATA}/cli_batch_vcf)
set(batch_nat2 --control ${PROJECT_SOURCE_DIR}/examples/control.txt --phenotype NAT2副作用)
velmora_cli_case(batch_vcf_patients EXIT 0
  ARGS batch ${batch_nat2} --vcf ${PROJECT_SOURCE_DIR}/examples/nat2_patients.vcf --out results.tsv
  COMPARE results.tsv>${batch_vcf}/expected.tsv
  STDERR "4 samples, 4 distinct genotypes estimated, 0 bad rows, 0 failed")
velmora_cli_case(batch_bfile_patients EXIT 0
  ARGS batch ${batch_nat2} --bfile ${batch_vcf}/patients --out results.tsv
  COMPARE results.tsv>${batch_vcf}/expected.tsv)
velmora_cli_case(batch_vcf_absent_locus EXIT 3
  ARGS batch ${batch_nat2} --vcf ${batch_vcf}/absent.vcf
  STDOUT "P01\t\t\t\t\t\t\t\t" "bad row: the file has no site rs1801280"
  STDERR "4 samples, 0 distinct genotypes estimated, 4 bad rows, 0 failed")
velmora_cli_case(batch_vcf_absent_locus_unknown EXIT 0
  ARGS batch ${batch_nat2} --vcf ${batch_vcf}/absent.vcf --absent-loci unknown
  STDOUT "P03\t0\t0\t3\t0\t0\t0\t0\t0.0727" "ok; rs1801280 absent, taken as unknown"
  STDERR "warning: the file has no site rs1801280")
velmora_cli_case(batch_vcf_other_alleles EXIT 3
  ARGS batch ${batch_nat2} --vcf ${batch_vcf}/mismatch.vcf
  STDOUT "bad row: the alleles at rs1799929 (C/G) are not those of the data file")
# Patients' files that name the loci otherwise than the data file, whose locus lines record their
# places: found by name (the half of a split site with the data file's alleles), else by place
# (chr8 for 8, no IDs, REF/ALT swapped), giving the same table; an absent locus is a bad row, or
# unknown with a warning and in every status; a file with none of the loci is refused, saying
# how they were looked up.
set(placed ${batch_vcf}/placed.txt>placed.txt ${batch_vcf}/placed_control.txt>control.txt)
set(nat2_data ${PROJECT_SOURCE_DIR}/examples/nat2_adr.txt>nat2_adr.txt
              ${PROJECT_SOURCE_DIR}/examples/control.txt>control.txt)
foreach(matching_case
    "by_name|placed|by_name.vcf||0|results.tsv>${batch_vcf}/placed_expected.tsv|"
    "by_position|placed|by_place.vcf||0|results.tsv>${batch_vcf}/placed_expected.tsv|locus rs20 found by position at chr8:2000 (the file's site chr8:2000)"
    "absent|placed|lacks_one.vcf||3||3 bad rows"
    "absent_unknown|placed|lacks_one.vcf|--absent-loci unknown|0||warning: the file has no site rs30"
    "none_by_position|placed|${PROJECT_SOURCE_DIR}/examples/nat2_patients.vcf|--absent-loci unknown|3||none of the data file's loci (rs10, rs20, rs30) is a site of this file, looked up by name and by chromosome and position"
    "none_by_name|nat2_data|by_place.vcf|--absent-loci unknown|3||looked up by name only: the data file records no positions")
  string(REPLACE "|" ";" parts "${matching_case}")
  list(GET parts 0 case_name)
  list(GET parts 1 inputs)
  list(GET parts 2 patients)
  list(GET parts 3 extra)
  list(GET parts 4 status)
  list(GET parts 5 compare)
  list(GET parts 6 message)
  separate_arguments(extra UNIX_COMMAND "${extra}")
  if(NOT IS_ABSOLUTE "${patients}")
    set(patients ${batch_vcf}/${patients})
  endif()
  set(phenotype placed)
  if(inputs STREQUAL "nat2_data")
    set(phenotype NAT2副作用)
  endif()
  velmora_cli_case(batch_vcf_match_${case_name} EXIT ${status}
    COPY ${${inputs}}
    ARGS batch --control control.txt --phenotype ${phenotype} --vcf ${patients} ${extra} --out results.tsv
    COMPARE ${compare} STDERR ${message})
endforeach()
# The status of every row names the locus taken as unknown.
velmora_cli_case(batch_vcf_absent_unknown_status EXIT 0
  COPY ${placed}
  ARGS batch --control control.txt --phenotype placed --vcf ${batch_vcf}/lacks_one.vcf --absent-loci unknown
  STDOUT "\tok; rs30 absent, taken as unknown\t" "\nP2\t")

# Calls a code cannot hold flag their rows only. rs40 is A/T, written T/A in strand_swapped.vcf:
# never swapped, it is absent (a bad row, or unknown with --absent-loci unknown); P2 carries rs10's
# other ALT (C/T,G: unknown, named in the status); P3's haploid call at rs30 makes its row bad
# unless --haploid unknown.
set(strand ${batch_vcf}/strand.txt>strand.txt ${batch_vcf}/strand_control.txt>control.txt)
set(swapped_text "bad row: the strand-ambiguous site rs40 (T/A) has REF/ALT the other way round than the data file")
set(unknown_options "--absent-loci unknown --haploid unknown")
foreach(flag_case
    "swapped_refused|strand_swapped.vcf||3|P1\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t${swapped_text}"
    "swapped_unknown|strand_swapped.vcf|${unknown_options}|0|P1\t1\t3\t1\t0.7236\t|P3\t0\t3\t3\t|rs40 strand-ambiguous the other way round, taken as unknown; rs30 haploid, taken as unknown\t"
    "same_order|strand_same.vcf||3|P1\t1\t1\t1\t0.6974\t|P2\t3\t0\t0\t|ok; rs10 another allele than the data file's, taken as unknown\t|bad row: a haploid call at rs30 (--haploid unknown takes it as unknown)"
    "same_order_haploid_unknown|strand_same.vcf|--haploid unknown|0|P3\t0\t2\t3\t0.2560\t|ok; rs30 haploid, taken as unknown\t")
  string(REPLACE "|" ";" parts "${flag_case}")
  list(GET parts 0 case_name)
  list(GET parts 1 patients)
  list(GET parts 2 extra)
  list(GET parts 3 status)
  list(SUBLIST parts 4 -1 texts)
  separate_arguments(extra UNIX_COMMAND "${extra}")
  velmora_cli_case(batch_vcf_flagged_${case_name} EXIT ${status}
    COPY ${strand}
    ARGS batch --control control.txt --phenotype strand --vcf ${batch_vcf}/${patients} ${extra}
    STDOUT ${texts})
endforeach()

velmora_cli_case(batch_usage_sheet_and_vcf EXIT 2
  ARGS batch ${batch_nat2} --samples s.tsv --vcf ${batch_vcf}/absent.vcf)
velmora_cli_case(batch_usage_no_rows EXIT 2 ARGS batch ${batch_nat2} STDERR "--samples, --vcf or --bfile")

# Males' chrX calls outside the pseudo-autosomal regions, haploid in the VCF and sex 1 in the .fam,
# flag their rows alike: bad rows, or unknown with --haploid unknown (the same table from both).
set(chrx ${VELMORA_CLI_DATA}/cli_import/chrx_expected.txt>chrx.txt ${batch_vcf}/chrx_control.txt>control.txt)
foreach(source vcf bfile)
  set(patients ${VELMORA_CLI_DATA}/cli_import/chrx)
  if(source STREQUAL "vcf")
    set(patients ${patients}.vcf)
  endif()
  velmora_cli_case(batch_${source}_haploid_refused EXIT 3
    COPY ${chrx}
    ARGS batch --control control.txt --phenotype chrx --${source} ${patients}
    STDOUT "\tbad row: a haploid call at rsX1 (--haploid unknown takes it as unknown)\t\nA2\t1\t1\t2\t0.5000\t"
    STDERR "4 samples, 2 distinct genotypes estimated, 2 bad rows, 0 failed")
  velmora_cli_case(batch_${source}_haploid_unknown EXIT 0
    COPY ${chrx}
    ARGS batch --control control.txt --phenotype chrx --${source} ${patients} --haploid unknown --out results.tsv
    COMPARE results.tsv>${batch_vcf}/chrx_expected.tsv)
endforeach()
# The examples' NAT2 allele table names the breakdown of `run` beside its texts (and the batch's
# top diplotypes, in the tables above); a wrong table stops the phenotype, naming its file and line,
# and nothing is written.
velmora_cli_case(run_allele_table EXIT 0
  ARGS run --data ${PROJECT_SOURCE_DIR}/examples/nat2_adr.txt --genotype 0,1,0,0,1,0,0
  STDERR "nat2_adr_alleles.tsv:" "GCTCGAG GTTCAAG  NAT2*4/*6A  中間型アセチル化  ")
set(bad_alleles ${PROJECT_SOURCE_DIR}/examples/nat2_adr.txt>nat2_adr.txt
                ${PROJECT_SOURCE_DIR}/examples/control.txt>control.txt
                ${VELMORA_CLI_DATA}/allele_table/bad_alleles.tsv>nat2_adr_alleles.tsv)
velmora_cli_case(run_allele_table_refused EXIT 3
  COPY ${bad_alleles}
  ARGS run --data nat2_adr.txt --genotype 0,0,0,0,0,0,0 --estimates est.txt
  STDERR "nat2_adr_alleles.tsv, line 3: the locus rs1208 has no allele \"T\" (its alleles: A/G; * for any)"
  MISSING est.txt)
velmora_cli_case(batch_allele_table_refused EXIT 3
  COPY ${bad_alleles}
  ARGS batch --control control.txt --phenotype NAT2副作用 --vcf ${PROJECT_SOURCE_DIR}/examples/nat2_patients.vcf
       --out results.tsv
  STDERR "nat2_adr_alleles.tsv, line 3: the locus rs1208"
  MISSING results.tsv)
