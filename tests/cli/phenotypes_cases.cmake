# velmora-cli phenotypes (included from CMakeLists.txt): the listing a workflow reads instead of
# the control table. Names as batch takes them (a repeated name once, its first entry; a last line
# without line feed), data files from the table's folder, stems as batch --out '{phenotype}' makes
# them for the same list.
set(phenotypes_data ${VELMORA_CLI_DATA}/cli_phenotypes)
velmora_cli_case(phenotypes_all EXIT 0
  COPY ${phenotypes_data}/control.txt>sub/control.txt
  ARGS phenotypes --control sub/control.txt
  STDOUT "phenotype\tdata_file\tstem\nNAT2副作用\tsub/nat2.txt\tNAT2副作用\nAbc\tsub/abc.txt\tAbc\n"
         "a/b\t/abs/ab.txt\ta_b\nabc\tsub/abc2.txt\tabc~2\n.hidden\tsub/h.txt\t_hidden\n"
         "最後\tsub/last.txt\t最後\n")
# The stems follow the order given, as batch gives them.
velmora_cli_case(phenotypes_chosen EXIT 0
  COPY ${phenotypes_data}/control.txt>control.txt
  ARGS phenotypes --control control.txt --phenotype abc Abc
  STDOUT "phenotype\tdata_file\tstem\nabc\tabc2.txt\tabc\nAbc\tabc.txt\tAbc~2\n")
velmora_cli_case(phenotypes_unknown EXIT 2
  COPY ${phenotypes_data}/control.txt>control.txt
  ARGS phenotypes --control control.txt --phenotype 無い表現型
  STDERR "is not in control.txt" "  最後\n")
velmora_cli_case(phenotypes_missing_table EXIT 3
  ARGS phenotypes --control missing.txt STDERR "missing.txt: cannot open the file")
velmora_cli_case(phenotypes_none EXIT 3
  COPY ${phenotypes_data}/no_phenotypes.txt>control.txt
  ARGS phenotypes --control control.txt STDERR "control.txt: the control table names no phenotype")
velmora_cli_case(phenotypes_unnamed EXIT 3
  COPY ${phenotypes_data}/unnamed.txt>control.txt
  ARGS phenotypes --control control.txt STDERR "control.txt: an entry has an empty phenotype name")
velmora_cli_case(phenotypes_nul_byte EXIT 3
  COPY ${phenotypes_data}/nul.txt>control.txt
  ARGS phenotypes --control control.txt STDERR "control.txt, line 2")
