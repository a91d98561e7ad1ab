# velmora-cli import on small fixtures: a VCF written by hand, the PLINK fileset plink2 makes of
# it, and files broken in one way each.
set(import ${VELMORA_CLI_DATA}/cli_import)
set(import_common --phenotypes ${import}/phenotypes.tsv --model DOMINANT --target 1)

velmora_cli_case(import_vcf EXIT 0
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs4,rs1,rs2,1:300 --description 小さな例
       --out d.txt
  COMPARE d.txt>${import}/expected.txt
  STDERR "samples read: 4, kept: 3, without a phenotype row: 1 (left out)"
         "phenotype table: 1 IDs are not samples of the cohort" "subjects: 1 affected, 1 unaffected, 1 unknown"
         "locus  2 rs2: missing 33.3%, G 0.7500 A 0.2500" "warning: locus 1:300 is monomorphic"
         "warning: locus rs2 is missing in 33.3%")
velmora_cli_case(import_bfile_same_file EXIT 0
  ARGS import --bfile ${import}/small ${import_common} --loci-file ${import}/loci.txt --description 小さな例
       --out d.txt
  COMPARE d.txt>${import}/expected.txt)
velmora_cli_case(import_control_entry EXIT 0
  COPY ${import}/control.txt>sub/control.txt
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs4,rs1 --out d.txt
       --control sub/control.txt --name 新しい表現型
  COMPARE sub/control.txt>${import}/control_expected.txt
  EXISTS d.txt)
# A control table that cannot be written keeps the data file from being written too.
velmora_cli_case(import_unwritable_control EXIT 3
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs4,rs1 --out d.txt
       --control no/such/folder/control.txt --name 新しい表現型
  STDERR "control.txt" MISSING d.txt)
velmora_cli_case(import_fam_status_and_index_names EXIT 0
  ARGS import --bfile ${import}/small --loci rs1,rs4 --model RECESSIVE --target 10 --sample-names index
       --out d.txt
  STDERR "subjects: 0 affected, 0 unaffected, 4 unknown"
  EXISTS d.txt d_sample_names.txt)

# Data errors: a clear message naming the file and the site or sample, and no file written.
foreach(error_case
    "multi_allelic|--vcf ${import}/multi_allelic.vcf --phenotypes ${import}/phenotypes.tsv --loci rs1,rs4|site rs1: the site has 3 alleles|bcftools norm -m-"
    "locus_not_found|--vcf ${import}/small.vcf --phenotypes ${import}/phenotypes.tsv --loci rs1,rs9|site rs9: no site|"
    "no_matching_ids|--vcf ${import}/small.vcf --phenotypes ${import}/strangers.tsv --loci rs1,rs4|strangers.tsv: no sample ID|"
    "bed_size|--bfile ${import}/short --loci rs1,rs4|short.bed: the .bed does not match|expected 7 bytes"
    "one_locus|--vcf ${import}/small.vcf --phenotypes ${import}/phenotypes.tsv --region 1:1-150|1 loci were found|")
  string(REPLACE "|" ";" parts "${error_case}")
  list(GET parts 0 case_name)
  list(GET parts 1 case_args)
  list(GET parts 2 message)
  list(GET parts 3 message2)
  separate_arguments(case_args UNIX_COMMAND "${case_args}")
  velmora_cli_case(import_error_${case_name} EXIT 3
    ARGS import ${case_args} --model DOMINANT --target 1 --out d.txt --control control.txt --name X
    STDERR ${message} ${message2}
    MISSING d.txt control.txt)
endforeach()

velmora_cli_case(import_usage_no_source EXIT 2 ARGS import --loci a,b --model DOMINANT --target 1 --out d.txt
  STDERR "--vcf or --bfile")
velmora_cli_case(import_usage_vcf_without_phenotypes EXIT 2
  ARGS import --vcf ${import}/small.vcf --loci rs1,rs4 --model DOMINANT --target 1 --out d.txt STDERR --phenotypes)
velmora_cli_case(import_usage_bad_region EXIT 2
  ARGS import --bfile ${import}/small --region 1:300-100 --model DOMINANT --target 1 --out d.txt
  STDERR CHR:FROM-TO)
velmora_cli_case(import_usage_loci_and_region EXIT 2
  ARGS import --bfile ${import}/small --loci rs1,rs4 --region 1:1-300 --model DOMINANT --target 1 --out d.txt)
velmora_cli_case(import_usage_bad_model EXIT 2
  ARGS import --bfile ${import}/small --loci rs1,rs4 --model ADDITIVE --target 1 --out d.txt)
velmora_cli_case(import_help EXIT 0 ARGS import --help
  STDOUT --vcf --bfile --loci-file --region --phenotypes --keep-unphenotyped --max-unknown-loci --sample-names
         "bcftools norm -m-" "Exit status")

# The same cohort through the field's tools: VCF, bgzipped and indexed VCF, BCF and plink2's
# fileset give byte-identical files that agree with bcftools query.
find_package(Python3 COMPONENTS Interpreter)
find_program(BCFTOOLS bcftools)
find_program(PLINK2 plink2)
find_program(BGZIP bgzip)
find_program(TABIX tabix)
if(Python3_FOUND AND BCFTOOLS AND PLINK2 AND BGZIP AND TABIX AND TARGET make_vcf)
  add_test(NAME cli_import_field_tools
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/import_tools_test.py
                   $<TARGET_FILE:velmora-cli> $<TARGET_FILE:make_vcf> ${CMAKE_CURRENT_BINARY_DIR}/work/import_field_tools
                   ${PROJECT_SOURCE_DIR}/examples)
else()
  message(STATUS "bcftools, plink2, bgzip or tabix missing: the import cross-check is not run")
endif()

# A sample ID too long for a subject line is refused by name; --sample-names index writes it all.
velmora_cli_case(import_long_sample_id EXIT 3
  ARGS import --bfile ${import}/long_id --loci rs1,rs4 --model DOMINANT --target 1 --out d.txt
  STDERR "sample ID_OF_A_SAMPLE_THAT_IS_FAR_TOO_LONG_FOR_ONE_LINE_OF_THE_DATA_FILE_AT_ALL_REALLY"
         "--sample-names index"
  MISSING d.txt)
velmora_cli_case(import_long_sample_id_indexed EXIT 0
  ARGS import --bfile ${import}/long_id --loci rs1,rs4 --model DOMINANT --target 1 --out d.txt
       --sample-names index --sample-map names.tsv
  COMPARE names.tsv>${import}/long_id_names.tsv
  EXISTS d.txt)
