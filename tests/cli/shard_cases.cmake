# velmora-cli batch --shard, merge and several phenotypes (included from CMakeLists.txt after
# batch_cases.cmake, whose fixtures they share). The shard cases leave their shard tables in their
# work folders; the merge cases take them from there.
set(shard_work ${CMAKE_CURRENT_BINARY_DIR}/work)
set(batch_args batch --control control.txt --phenotype 例：劣性モデル --samples sheet.tsv)

foreach(k 1 2 3)
  velmora_cli_case(batch_shard_${k}of3 EXIT 0
    COPY ${batch_inputs} ${batch}/sheet_utf8.tsv>sheet.tsv
    ARGS ${batch_args} --shard ${k}/3 --allow-bad-rows --out shard.tsv
    STDERR "shard ${k}/3: " EXISTS shard.tsv)
  set_tests_properties(cli_batch_shard_${k}of3 PROPERTIES FIXTURES_SETUP cli_shards)
endforeach()
# The same sheet in code page 932: the same rows, other bytes, so shards of another run.
velmora_cli_case(batch_shard_other_sheet EXIT 0
  COPY ${batch_inputs} ${batch}/sheet_cp932.tsv>sheet.tsv
  ARGS ${batch_args} --shard 2/3 --allow-bad-rows --out shard.tsv)
set_tests_properties(cli_batch_shard_other_sheet PROPERTIES FIXTURES_SETUP cli_shards)
# Shard 2 holds rows 3 and 4, the bad one among them: without --allow-bad-rows that is exit
# status 3, the table written. (Row 3 has the genotype of row 1, in shard 1.)
velmora_cli_case(batch_shard_bad_row_status EXIT 3
  COPY ${batch_inputs} ${batch}/sheet_utf8.tsv>sheet.tsv
  ARGS ${batch_args} --shard 2/3 --out shard.tsv
  STDERR "1 bad row" EXISTS shard.tsv)

set(shard_tables ${shard_work}/batch_shard_1of3/shard.tsv>s1.tsv
                 ${shard_work}/batch_shard_2of3/shard.tsv>s2.tsv
                 ${shard_work}/batch_shard_3of3/shard.tsv>s3.tsv
                 ${shard_work}/batch_shard_2of3/shard.tsv>again.tsv
                 ${shard_work}/batch_shard_other_sheet/shard.tsv>other.tsv)
# velmora_merge_case(NAME EXIT status ARGS ... [checks as velmora_cli_case]) on the shards above.
function(velmora_merge_case name)
  velmora_cli_case(${name} COPY ${shard_tables} ${batch}/expected.tsv>expected.tsv ${ARGN})
  set_tests_properties(cli_${name} PROPERTIES FIXTURES_REQUIRED cli_shards)
endfunction()

velmora_merge_case(merge_shards EXIT 0
  ARGS merge s3.tsv s1.tsv s2.tsv --out merged.tsv COMPARE merged.tsv>${batch}/expected.tsv)
velmora_merge_case(merge_missing_shard EXIT 3
  ARGS merge s1.tsv s3.tsv --out merged.tsv STDERR "shard 2/3 is missing" MISSING merged.tsv)
velmora_merge_case(merge_repeated_shard EXIT 3
  ARGS merge s1.tsv s2.tsv again.tsv s3.tsv --out merged.tsv
  STDERR "again.tsv: this shard was given already, as s2.tsv" MISSING merged.tsv)
velmora_merge_case(merge_foreign_shard EXIT 3
  ARGS merge s1.tsv other.tsv s3.tsv --out merged.tsv
  STDERR "other.tsv: this shard belongs to another run than s1.tsv (its #samples_sha256 line differs)"
  MISSING merged.tsv)
velmora_merge_case(merge_not_a_shard EXIT 3
  ARGS merge s1.tsv expected.tsv --out merged.tsv
  STDERR "expected.tsv, line 1: not a shard table" MISSING merged.tsv)
velmora_cli_case(merge_usage_no_shards EXIT 2 ARGS merge --out merged.tsv STDERR "SHARD")

# Several phenotypes: one table each, named by {phenotype}; a phenotype whose data file is missing
# fails alone.
velmora_cli_case(batch_all_phenotypes EXIT 3
  COPY ${batch_inputs} ${batch}/sheet_utf8.tsv>sheet.tsv
  ARGS batch --control control.txt --phenotype all --samples sheet.tsv --out "r_{phenotype}.tsv"
  COMPARE r_例：劣性モデル.tsv>${batch}/expected.tsv
  STDERR "例：劣性モデル: 6 samples, 4 distinct genotypes estimated, 1 bad row, 0 failed"
         "別の表現型: missing.txt: cannot open"
  MISSING r_別の表現型.tsv)
velmora_cli_case(batch_usage_several_without_field EXIT 2
  COPY ${batch_inputs}
  ARGS batch --control control.txt --phenotype 例：劣性モデル 別の表現型 --samples sheet.tsv --out r.tsv
  STDERR "{phenotype}")
velmora_cli_case(batch_usage_bad_shard EXIT 2
  COPY ${batch_inputs} ${batch}/sheet_utf8.tsv>sheet.tsv
  ARGS ${batch_args} --shard 4/3 --out shard.tsv STDERR "--shard \"4/3\"" MISSING shard.tsv)
