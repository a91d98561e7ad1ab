# velmora-cli batch --reports (included from CMakeLists.txt after batch_cases.cmake, whose fixtures
# it shares, when the window and so velmora-report are built).
velmora_thread_test(velmora-report)  # the batch cases run it

# A bad row gets no report and the table says why: the table is the one a batch without reports
# writes; the reports are named as the risk texts are.
velmora_cli_case(batch_reports_bad_row EXIT 3
  COPY ${batch_inputs} ${batch}/sheet_utf8.tsv>sheet.tsv
  ARGS batch --control control.txt --phenotype 例：劣性モデル --samples sheet.tsv --jobs 2
       --out results.tsv --reports reports
  COMPARE results.tsv>${batch}/expected.tsv
  STDERR "6 samples, 4 distinct genotypes estimated, 1 bad row, 0 failed"
  EXISTS reports/P1.pdf reports/P2.pdf reports/P3.pdf reports/患者5.pdf reports/_._P6.pdf
  MISSING reports/P4.pdf)
# A report folder that cannot be made: every good row failed, saying why, and the table written.
velmora_cli_case(batch_reports_unwritable EXIT 3
  COPY ${batch_inputs} ${batch}/good.tsv>good.tsv ${batch}/good.tsv>taken
  ARGS batch --control control.txt --phenotype 例：劣性モデル --samples good.tsv --out results.tsv
       --reports taken/reports
  STDERR "0 bad rows, 2 failed"
  EXISTS results.tsv)
# A report settings file with a fault is refused before anything is estimated or written.
velmora_cli_case(batch_reports_bad_settings EXIT 3
  COPY ${batch_inputs} ${batch}/good.tsv>good.tsv ${batch}/bad_report_settings.txt>settings.txt
  ARGS batch --control control.txt --phenotype 例：劣性モデル --samples good.tsv --out results.tsv
       --reports reports --report-settings settings.txt
  STDERR "settings.txt, line 3: report settings: unknown key \"signed_by\""
  MISSING results.tsv reports)
velmora_cli_case(batch_usage_reports_without_phenotype_field EXIT 2
  COPY ${batch_inputs}
  ARGS batch --control control.txt --phenotype all --samples ${batch}/good.tsv --out "{phenotype}.tsv"
       --reports reports
  STDERR "--reports")

# Patients of a VCF for every phenotype of the examples, in two shards and whole, twice with the
# same SOURCE_DATE_EPOCH: the same bytes; a report read back shows its row of the table.
find_program(PDFTOTEXT pdftotext)
if(PDFTOTEXT)
  add_test(NAME cli_batch_reports_read_back
           COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:velmora-cli> -DPDFTOTEXT=${PDFTOTEXT}
                   -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/work/batch_reports_read_back
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/report_read_back.cmake)
  set_tests_properties(cli_batch_reports_read_back PROPERTIES LABELS threads)
endif()

# Without --reports the command line never loads Qt's GUI: it is not even linked to it.
add_test(NAME cli_without_qt_gui
         COMMAND sh -c "ldd \"$0\" >/dev/null && ! ldd \"$0\" | grep -e libQt6Gui -e libQt6Widgets"
                 $<TARGET_FILE:velmora-cli>)
