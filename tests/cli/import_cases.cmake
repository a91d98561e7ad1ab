# velmora-cli import on small fixtures: a VCF written by hand, the PLINK fileset plink2 makes of
# it, and files broken in one way each.
set(import ${VELMORA_CLI_DATA}/cli_import)
set(import_common --phenotypes ${import}/phenotypes.tsv --model DOMINANT)

# Each locus line records its place in the fourth field; blanks around --loci names are dropped.
velmora_cli_case(import_vcf EXIT 0
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci "rs1, rs2,1:300 ,rs4" --target 1000
       --description 小さな例 --out d.txt
  COMPARE d.txt>${import}/expected.txt
  STDERR "samples read: 4, kept: 3, without a phenotype row: 1 (left out)"
         "phenotype table: 1 ID is not a sample of the cohort" "subjects: 1 affected, 1 unaffected, 1 unknown"
         "locus  2 rs2: missing 33.3%, G 0.7500 A 0.2500" "target: 1000 = T,G,A,T"
         "warning: locus 1:300 is monomorphic" "warning: locus rs2 is missing in 33.3%")
# The loci and the target follow the user's order (loci.txt: rs4 first), from VCF and .bed alike.
velmora_cli_case(import_user_order EXIT 0
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs4,rs1,rs2,1:300 --target 1000
       --description 小さな例 --out d.txt
  COMPARE d.txt>${import}/user_order_expected.txt
  STDERR "loci: in the order given (not genomic order)" "target: 1000 = C,C,G,A")
velmora_cli_case(import_bfile_same_file EXIT 0
  ARGS import --bfile ${import}/small ${import_common} --loci-file ${import}/loci.txt --target 1000
       --description 小さな例 --out d.txt
  COMPARE d.txt>${import}/user_order_expected.txt)
velmora_cli_case(import_control_entry EXIT 0
  COPY ${import}/control.txt>sub/control.txt
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs4,rs1 --target 10 --out d.txt
       --control sub/control.txt --name 新しい表現型
  COMPARE sub/control.txt>${import}/control_expected.txt
  EXISTS d.txt)
# A control table that cannot be written keeps the data file from being written too.
velmora_cli_case(import_unwritable_control EXIT 3
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs4,rs1 --target 10 --out d.txt
       --control no/such/folder/control.txt --name 新しい表現型
  STDERR "control.txt" MISSING d.txt)

# Cohorts as the field writes them, imported as they are meant: a status column in PLINK's coding
# (chosen by number), sites named chr1 and split from a multi-allelic site, given by place and
# alleles with the target in allele names, and IIDs that repeat across families.
velmora_cli_case(import_status_coding_plink EXIT 0
  ARGS import --vcf ${import}/small.vcf --phenotypes ${import}/codings.csv --id-column id --status-column 4
       --status-coding plink --model DOMINANT --loci rs1,rs2,1:300,rs4 --target 1000 --description 小さな例
       --out d.txt
  COMPARE d.txt>${import}/expected.txt)
velmora_cli_case(import_split_sites_by_place EXIT 0
  ARGS import --vcf ${import}/split.vcf ${import_common} --loci 1:100:C:T,rs2,1:300,rs4
       --target-alleles T,G,*,T --description 小さな例 --out d.txt
  COMPARE d.txt>${import}/split_expected.txt
  STDERR "target: 10*0 = T,G,*,T")
velmora_cli_case(import_fid_iid EXIT 0
  ARGS import --bfile ${import}/families --sample-names fid_iid --loci rs1,rs4 --model DOMINANT --target 10
       --out d.txt
  COMPARE d.txt>${import}/families_expected.txt)

# Genotypes as cores and biobanks hand them over, each giving one file whatever its form:
# a multi-allelic site taken at the ALT its CHROM:POS:REF:ALT names, from the unsplit record, from
# bcftools norm -m-'s sister records and from plink2's fileset of them (the G/T carrier coded
# unknown and counted; the A/T locus rs3 marked on its locus line); males' chrX calls outside the
# pseudo-autosomal regions, haploid in the VCF and sex 1 in the .fam, with --haploid unknown;
# imputed GP and DS by --hard-call-threshold (the calls plink2 makes of them); a VCF without
# ##contig lines and with undeclared tags, read with htslib's warnings.
set(multi_args ${import_common} --loci 1:100:G:A,rs2,rs3 --target-alleles A,T,T --description 分かれた座位 --out d.txt)
set(chrx_args ${import_common} --loci rsP,rsX1,rsX2 --haploid unknown --target 100 --description X染色体 --out d.txt)
foreach(form_case
    "multi_alt|--vcf ${import}/multi_alt.vcf|multi|1 subject carries another allele of the site"
    "multi_split|--vcf ${import}/multi_split.vcf|multi|locus rs3 is strand-ambiguous (A/T): batch takes it only in this REF/ALT order, marked \"strand-ambiguous\""
    "multi_split_bfile|--bfile ${import}/multi_split|multi|1 subject carries another allele of the site"
    "chrx_vcf|--vcf ${import}/chrx.vcf|chrx|chrX pseudo-autosomal regions: GRCh38, PAR1 10001-2781479 and PAR2 155701383-156030895 (the header's chrX length)"
    "chrx_bfile|--bfile ${import}/chrx|chrx|locus rsX1: 2 haploid calls coded unknown (--haploid unknown)")
  string(REPLACE "|" ";" parts "${form_case}")
  list(GET parts 0 case_name)
  list(GET parts 1 source)
  list(GET parts 2 kind)
  list(GET parts 3 message)
  separate_arguments(source UNIX_COMMAND "${source}")
  velmora_cli_case(import_form_${case_name} EXIT 0
    ARGS import ${source} ${${kind}_args}
    COMPARE d.txt>${import}/${kind}_expected.txt
    STDERR ${message})
endforeach()
velmora_cli_case(import_form_imputed EXIT 0
  ARGS import --vcf ${import}/imputed.vcf ${import_common} --loci rs1,rs2,rs3 --hard-call-threshold 0.1 --target 100
       --description 補完 --out d.txt
  COMPARE d.txt>${import}/imputed_expected.txt)
velmora_cli_case(import_form_no_contig_lines EXIT 0
  ARGS import --vcf ${import}/no_contig.vcf ${import_common} --loci rs1,rs2 --target 10 --out d.txt
  STDERR "no_contig.vcf: the header has no ##contig line for 1; read on as htslib does"
         "no_contig.vcf: the header has no ##FORMAT line for XX; read on as htslib does"
  EXISTS d.txt)

# Data errors: a clear message naming the file and the site or sample, and no file written.
set(codings "--vcf ${import}/small.vcf --phenotypes ${import}/codings.csv --id-column 2 --loci rs1,rs4 --target 10")
set(split "--vcf ${import}/split.vcf --phenotypes ${import}/phenotypes.tsv --target 10")
set(unique_names "give the loci as CHROM:POS:REF:ALT, or name the sites so with bcftools annotate --set-id '%CHROM:%POS:%REF:%ALT'")
foreach(error_case
    "multi_allelic|--vcf ${import}/multi_allelic.vcf --phenotypes ${import}/phenotypes.tsv --loci rs1,rs4 --target 10|site rs1: the site has 3 alleles|bcftools norm -m- first, then ${unique_names}"
    "split_site_same_id|${split} --loci rs1,rs4|site rs1: the locus name is not unique|${unique_names}"
    "symbolic_allele|${split} --loci rs4,rs5|site rs5: the allele <DEL> names no bases|"
    "chromosome_absent|${split} --region 10:1-100|no site lies on chromosome 10|the file's chromosomes are chr1, chr2"
    "one_locus|--vcf ${import}/small.vcf --phenotypes ${import}/phenotypes.tsv --region 1:1-150 --target 10|region 1:1-150: 1 locus was found in the region; at least 2|"
    "locus_not_found|--vcf ${import}/small.vcf --phenotypes ${import}/phenotypes.tsv --loci rs1,rs9 --target 10|site rs9: no site|"
    "no_matching_ids|--vcf ${import}/small.vcf --phenotypes ${import}/strangers.tsv --loci rs1,rs4 --target 10|strangers.tsv: no sample ID|the table has Q1, ...; the cohort A1, A2, A3, ..."
    "plink_status_read_as_1_0|${codings} --status-column plink|codings.csv, line 2: the status column holds|\"2\"; they fit --status-coding plink"
    "status_words|${codings} --status-column words|\"case\", \"control\"|(or as 2 and 1 with --status-coding plink)"
    "no_unaffected_in_table|${codings} --status-column cases|2 affected, 0 unaffected and 1 unknown|--status-coding plink reads 2 affected"
    "no_affected_in_fam|--bfile ${import}/small --loci rs1,rs4 --target 10|small.fam: the subjects chosen are 0 affected, 0 unaffected and 4 unknown|.fam's status reads 2 affected"
    "target_too_short|--bfile ${import}/families --sample-names fid_iid --loci rs1,rs4 --target 1|--target: the target pattern \"1\" has 1 character for 2 loci|"
    "target_allele_absent|--bfile ${import}/families --sample-names fid_iid --loci rs1,rs4 --target-alleles T,G|--target-alleles, site rs4: the site has no allele G; its alleles are T/C|"
    "iid_in_two_families|--bfile ${import}/families --loci rs1,rs4 --target 10|families.fam, line 2, sample A1: the sample ID is given twice, in two families|--sample-names fid_iid"
    "bed_size|--bfile ${import}/short --loci rs1,rs4 --target 10|short.bed: the .bed does not match|expected 7 bytes"
    "multi_allelic_by_id|--vcf ${import}/multi_alt.vcf --phenotypes ${import}/phenotypes.tsv --loci rs1,rs2 --target 10|site rs1: the site has 3 alleles; name the locus as CHROM:POS:REF:ALT to take that ALT|bcftools norm -m-"
    "haploid_vcf|--vcf ${import}/chrx.vcf --phenotypes ${import}/phenotypes.tsv --loci rsX1,rsX2 --target 10|chrx.vcf, site rsX1, sample A1: the call is haploid|--haploid unknown codes such calls unknown"
    "haploid_bfile|--bfile ${import}/chrx --phenotypes ${import}/phenotypes.tsv --loci rsX1,rsX2 --target 10|chrx.bed, site rsX1, sample A1: the call is haploid|--haploid unknown codes such calls unknown"
    "build_needed|--bfile ${import}/chrx_edge --phenotypes ${import}/phenotypes.tsv --loci rsX1,rsX2 --target 10 --haploid unknown|chrx_edge.bim, site rsX1: whether this chrX position lies in a pseudo-autosomal region depends on the genome build|--build 37 or --build 38"
    "dosages_without_threshold|--vcf ${import}/imputed.vcf --phenotypes ${import}/phenotypes.tsv --loci rs1,rs2 --target 10|site rs1: the site has no GT genotypes, only imputed GP or DS|--hard-call-threshold T"
    "cut_record|--vcf ${import}/cut_record.vcf --phenotypes ${import}/phenotypes.tsv --loci rs1,rs2 --target 10|cut_record.vcf, line 6: the file cannot be read: a broken record (12 columns where the header has 13)|")
  string(REPLACE "|" ";" parts "${error_case}")
  list(GET parts 0 case_name)
  list(GET parts 1 case_args)
  list(GET parts 2 message)
  list(GET parts 3 message2)
  separate_arguments(case_args UNIX_COMMAND "${case_args}")
  velmora_cli_case(import_error_${case_name} EXIT 3
    ARGS import ${case_args} --model DOMINANT --out d.txt --control control.txt --name X
    STDERR ${message} ${message2}
    MISSING d.txt control.txt)
endforeach()

velmora_cli_case(import_usage_no_source EXIT 2 ARGS import --loci a,b --model DOMINANT --target 10 --out d.txt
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
  STDOUT --vcf --bfile --loci-file --region --phenotypes --status-coding --keep-unphenotyped --max-unknown-loci
         --target-alleles --sample-names fid_iid "bcftools norm -m-" CHROM:POS:REF:ALT "fourth field" "Exit status"
         --haploid --build --hard-call-threshold)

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
  ARGS import --bfile ${import}/long_id --loci rs1,rs4 --model DOMINANT --target 10 --out d.txt
  STDERR "sample ID_OF_A_SAMPLE_THAT_IS_FAR_TOO_LONG_FOR_ONE_LINE_OF_THE_DATA_FILE_AT_ALL_REALLY"
         "--sample-names index"
  MISSING d.txt)
velmora_cli_case(import_long_sample_id_indexed EXIT 0
  ARGS import --bfile ${import}/long_id --loci rs1,rs4 --model DOMINANT --target 10 --out d.txt
       --sample-names index --sample-map names.tsv
  COMPARE names.tsv>${import}/long_id_names.tsv
  EXISTS d.txt)

# An existing data file is kept without --replace, the refusal naming the phenotypes that use it.
velmora_cli_case(import_existing_out EXIT 3
  COPY ${import}/split_expected.txt>d.txt ${import}/uses_d.txt>control.txt
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs1,rs4 --target 10 --out d.txt
  STDERR "d.txt: the file exists (the data file of the phenotype 他の表現型 in control.txt); --replace writes over it"
  COMPARE d.txt>${import}/split_expected.txt)
velmora_cli_case(import_existing_out_other_table EXIT 3
  COPY ${import}/split_expected.txt>sub/d.txt ${import}/uses_d.txt>sub/control.txt
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs1,rs4 --target 10 --out sub/d.txt
       --control sub/control.txt --name 新しい表現型
  STDERR "sub/d.txt: the file exists (the data file of the phenotype 他の表現型 in sub/control.txt)"
  COMPARE sub/control.txt>${import}/uses_d.txt)
velmora_cli_case(import_replace EXIT 0
  COPY ${import}/split_expected.txt>d.txt
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs1,rs2,1:300,rs4 --target 1000
       --description 小さな例 --out d.txt --replace
  COMPARE d.txt>${import}/expected.txt)

# Phenotype tables as spreadsheets save them: quoted fields (doubled quotes, line feeds inside),
# header names in another case and with blanks, words for the status.
velmora_cli_case(import_quoted_table EXIT 0
  ARGS import --vcf ${import}/small.vcf --phenotypes ${import}/quoted.csv --id-column "sample id"
       --status-column status --model DOMINANT --loci rs1,rs2,1:300,rs4 --target 1000 --description 小さな例
       --out d.txt
  COMPARE d.txt>${import}/expected.txt)
velmora_cli_case(import_status_words EXIT 0
  ARGS import --vcf ${import}/small.vcf --phenotypes ${import}/words.csv --id-column id --status-column group
       --case-value case --control-value CONTROL --model DOMINANT --loci rs1,rs2,1:300,rs4 --target 1000
       --description 小さな例 --out d.txt
  COMPARE d.txt>${import}/expected.txt)
set(vcf_loci "--vcf ${import}/small.vcf --loci rs1,rs4 --target 10")
foreach(table_case
    "semicolons|${vcf_loci} --phenotypes ${import}/semicolon.csv|semicolon.csv, line 1: the header has no column column 2 (its columns: id|-separated, as spreadsheets write CSV in some languages: save it TAB- or comma-separated"
    "utf16|${vcf_loci} --phenotypes ${import}/utf16.txt|utf16.txt: the table is UTF-16 text|"
    "column_lists_header|${vcf_loci} --phenotypes ${import}/phenotypes.tsv --status-column affected|the header has no column affected (its columns: id, status)|"
    "words_unknown|${vcf_loci} --phenotypes ${import}/words.csv --status-column group --case-value yes|words.csv, line 2: the status column holds values that are no status in the coding of --case-value and --control-value (yes affected, 0 unaffected|--case-value and --control-value (case and control")
  string(REPLACE "|" ";" parts "${table_case}")
  list(GET parts 0 case_name)
  list(GET parts 1 case_args)
  list(GET parts 2 message)
  list(GET parts 3 message2)
  separate_arguments(case_args UNIX_COMMAND "${case_args}")
  velmora_cli_case(import_table_${case_name} EXIT 3
    ARGS import ${case_args} --model DOMINANT --out d.txt
    STDERR ${message} ${message2}
    MISSING d.txt)
endforeach()
velmora_cli_case(import_usage_words_with_plink EXIT 2
  ARGS import --vcf ${import}/small.vcf --loci rs1,rs4 --target 10 --phenotypes ${import}/words.csv --status-coding plink --case-value case --model DOMINANT
       --out d.txt
  STDERR "--case-value")

# Choosing the loci: sites lists a region with frequencies among the subjects, warnings and the
# --loci list import takes; an import without a target makes a file for scan that run refuses.
velmora_cli_case(sites_region EXIT 0
  ARGS sites --vcf ${import}/split.vcf --phenotypes ${import}/phenotypes.tsv --region chr1:1-400
  STDOUT "locus\tplace\talleles\tmissing\tfrequencies\twarnings\n"
         "rs1\tchr1:100\tC/G\t66.7%\tC 1.0000 G 0.0000\tmonomorphic, ambiguous strand, multi-allelic (split records), high missing (66.7%)\n"
         "rs2\tchr1:200\tG/A\t33.3%\tG 0.7500 A 0.2500\thigh missing (33.3%)\n"
         "--loci chr1:100:C:T,chr1:100:C:G,rs2,chr1:300\n"
  STDERR "subjects: 3 (1 affected, 1 unaffected, 1 unknown) of 4 samples" "sites: 4 read, 4 listed")
velmora_cli_case(sites_filters EXIT 0
  ARGS sites --bfile ${import}/small --phenotypes ${import}/phenotypes.tsv --region 1:1-1000 --min-maf 0.3
       --max-missing 0.3
  STDOUT "rs1\t1:100\tC/T\t0.0%\tC 0.5000 T 0.5000\t\n--loci rs1\n"
  STDERR "sites: 3 read, 1 listed, 0 below --min-maf 0.3, 2 above --max-missing 0.3")
velmora_cli_case(sites_one_locus EXIT 0
  ARGS sites --vcf ${import}/split.vcf --phenotypes ${import}/phenotypes.tsv --loci rs5
  STDOUT "rs5\tchr2:60\tT/<DEL>\t0.0%\tT 0.8333 <DEL> 0.1667\tsymbolic allele (import refuses it)\n--loci rs5\n")
velmora_cli_case(sites_chromosome_absent EXIT 3
  ARGS sites --vcf ${import}/small.vcf --phenotypes ${import}/phenotypes.tsv --region 5:1-1000
  STDERR "no site lies on chromosome 5")
velmora_cli_case(import_without_target EXIT 0
  ARGS import --vcf ${import}/small.vcf ${import_common} --loci rs1,rs2,1:300,rs4 --description 小さな例
       --out d.txt
  COMPARE d.txt>${import}/no_target_expected.txt
  STDERR "target: none chosen (* at every locus): run refuses the file")
velmora_cli_case(run_refuses_no_target EXIT 3
  ARGS run --data ${import}/no_target_expected.txt --genotype 0,0,0,0
  STDERR "marks every locus *" "velmora-cli scan" "--target-alleles")
velmora_cli_case(scan_reads_no_target EXIT 0
  ARGS scan --data ${import}/no_target_expected.txt --out s.tsv
  EXISTS s.tsv)
# The strand mark in the fifth field leaves the locus line's alleles as they are.
velmora_cli_case(import_strand_mark_read_back EXIT 0
  ARGS loci ${import}/multi_expected.txt
  STDOUT "locus  3 rs3:  0:A/A  1:A/T  2:T/T  3:不明")
