# The reports of batch --reports, whole and in shards, with --vcf and several phenotypes:
#   CLI        the velmora-cli executable (velmora-report beside it)
#   PDFTOTEXT  poppler's pdftotext
#   EXAMPLES   the examples folder (control table, data files, nat2_patients.vcf)
#   WORK       work folder, emptied first
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(COPY "${EXAMPLES}/" DESTINATION "${WORK}")
set(epoch 1765000000)  # 2025-12-06 05:46:40 UTC
# The laboratory's lines: three given, the others left as lines to fill in.
file(WRITE "${WORK}/settings.txt" "laboratory=臨床検査センター\nmethod = PCR-RFLP法\nreviewed_by=検査 太郎\naddress=\n")

function(batch folder)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
            "${CLI}" batch --control control.txt --phenotype all --vcf nat2_patients.vcf
            --allow-bad-rows --out "${folder}/{phenotype}.tsv" --reports "${folder}/{phenotype}"
            --report-settings settings.txt ${ARGN}
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "batch ${ARGN}: exit status ${status}\n${err}")
  endif()
endfunction()

batch(whole)
batch(again)
batch(shards --shard 1/2)
batch(shards --shard 2/2)

# The same bytes, whole or in shards; only NAT2's rows are good (the VCF lacks the other loci).
file(GLOB_RECURSE reports RELATIVE "${WORK}/whole" "${WORK}/whole/*.pdf")
list(SORT reports)
if(NOT reports STREQUAL "NAT2副作用/P01.pdf;NAT2副作用/P02.pdf;NAT2副作用/P03.pdf;NAT2副作用/P04.pdf")
  message(FATAL_ERROR "reports written: ${reports}")
endif()
foreach(other again shards)
  file(GLOB_RECURSE written RELATIVE "${WORK}/${other}" "${WORK}/${other}/*.pdf")
  list(SORT written)
  if(NOT written STREQUAL reports)
    message(FATAL_ERROR "${other}: reports ${written}")
  endif()
  foreach(report IN LISTS reports)
    file(SHA256 "${WORK}/whole/${report}" expected)
    file(SHA256 "${WORK}/${other}/${report}" actual)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "${other}/${report} differs from whole/${report}")
    endif()
  endforeach()
endforeach()

# Each report shows its sample ID, its risk and bounds, its named diplotype and class (of the
# examples' allele table) as the table prints them, and every locus name; the date is
# SOURCE_DATE_EPOCH's. The data file's description heads it; the risk is a percentage beside the
# cohort's rate; the settings' fields are filled in, the others left as labels alone on their
# line; one page, numbered.
file(STRINGS "${WORK}/whole/NAT2副作用.tsv" table ENCODING UTF-8)
list(POP_FRONT table header)
string(REPLACE "\t" ";" header "${header}")
list(FIND header risk risk_column)
list(FIND header lower lower_column)
list(FIND header upper upper_column)
list(FIND header diplotype_name name_column)
list(FIND header phenotype_class class_column)
if(name_column LESS 0 OR class_column LESS 0)
  message(FATAL_ERROR "the table lacks the allele table's columns: ${header}")
endif()
math(EXPR locus_count "${risk_column} - 1")
list(SUBLIST header 1 ${locus_count} loci)
foreach(line IN LISTS table)
  string(REPLACE "\t" ";" row "${line}")
  list(GET row 0 sample)
  execute_process(COMMAND "${PDFTOTEXT}" -enc UTF-8 "${WORK}/whole/NAT2副作用/${sample}.pdf" -
                  OUTPUT_VARIABLE text RESULT_VARIABLE status)
  set(wanted "検体ID：${sample}" "NAT2副作用" "2025/12/06" ${loci} "NAT2遺伝子型とイソニアジド副作用"
             "比較：データファイルの対象者の発症割合 8.2 %" "臨床検査センター" "PCR-RFLP法" "検査 太郎")
  foreach(column ${risk_column} ${lower_column} ${upper_column} ${name_column} ${class_column})
    list(GET row ${column} value)
    list(APPEND wanted "${value}")
  endforeach()
  foreach(piece IN LISTS wanted)
    string(FIND "${text}" "${piece}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${sample}.pdf lacks \"${piece}\":\n${text}")
    endif()
  endforeach()
  foreach(pattern "\n発症確率\n\n[0-9]+\\.[0-9] %\n" "\n所在地：\n\n検査法：\n" "\n検体：\n\n発症確率\n"
                  "\n承認者：\n\n1/1\n")
    if(NOT text MATCHES "${pattern}")
      message(FATAL_ERROR "${sample}.pdf lacks ${pattern}:\n${text}")
    endif()
  endforeach()
endforeach()
# P04 is unknown at one locus: one diplotype of eight reaches the reporting cut.
execute_process(COMMAND "${PDFTOTEXT}" -enc UTF-8 "${WORK}/whole/NAT2副作用/P04.pdf" - OUTPUT_VARIABLE text)
string(FIND "${text}" "報告基準 (0.005 %) 未満の 7 個のディプロタイプは省略（全 8 個）" said)
if(said LESS 0)
  message(FATAL_ERROR "P04.pdf does not count the diplotypes left out:\n${text}")
endif()

# The same reports as books: one PDF for the whole run or one per shard, the same bytes when made
# again, an index of each sample's page, and each page's text that of the sample's own report.
batch(book --reports-as book)
batch(book_again --reports-as book)
batch(book_shards --shard 1/2 --reports-as book)
batch(book_shards --shard 2/2 --reports-as book)
file(SHA256 "${WORK}/book/NAT2副作用/reports.pdf" first)
file(SHA256 "${WORK}/book_again/NAT2副作用/reports.pdf" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the book differs when made again")
endif()
function(page_text pdf page out)
  execute_process(COMMAND "${PDFTOTEXT}" -enc UTF-8 -f ${page} -l ${page} "${pdf}" -
                  OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${pdf}: no page ${page}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
set(indexed "")
foreach(book book/NAT2副作用/reports book_shards/NAT2副作用/shard-1-of-2 book_shards/NAT2副作用/shard-2-of-2)
  file(STRINGS "${WORK}/${book}.tsv" index)
  list(POP_FRONT index index_header)
  if(NOT index_header STREQUAL "sample_id\tpage")
    message(FATAL_ERROR "${book}.tsv: header ${index_header}")
  endif()
  foreach(line IN LISTS index)
    string(REPLACE "\t" ";" entry "${line}")
    list(GET entry 0 sample)
    list(GET entry 1 page)
    page_text("${WORK}/${book}.pdf" ${page} text)
    execute_process(COMMAND "${PDFTOTEXT}" -enc UTF-8 "${WORK}/whole/NAT2副作用/${sample}.pdf" -
                    OUTPUT_VARIABLE own)
    if(NOT text STREQUAL own)
      message(FATAL_ERROR "${book}.pdf page ${page} is not ${sample}'s report:\n${text}")
    endif()
    if(NOT book STREQUAL "book/NAT2副作用/reports")
      list(APPEND indexed ${sample})
    endif()
  endforeach()
endforeach()
if(NOT indexed STREQUAL "P01;P02;P03;P04")
  message(FATAL_ERROR "the shards' books hold ${indexed}")
endif()
file(GLOB_RECURSE loose "${WORK}/book/*/*.pdf")
list(FILTER loose EXCLUDE REGEX "/reports.pdf$")
if(loose)
  message(FATAL_ERROR "a book run wrote single reports: ${loose}")
endif()

# A SOURCE_DATE_EPOCH that is no count of seconds is refused before anything is estimated.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=yesterday
          "${CLI}" batch --control control.txt --phenotype NAT2副作用 --vcf nat2_patients.vcf
          --out refused.tsv --reports refused
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status ERROR_VARIABLE err)
string(FIND "${err}" "SOURCE_DATE_EPOCH=yesterday" said)
if(NOT status EQUAL 3 OR said LESS 0 OR EXISTS "${WORK}/refused.tsv")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH=yesterday: exit status ${status}\n${err}")
endif()
