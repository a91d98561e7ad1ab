#!/usr/bin/env bash
# The sharded batch workflow run locally on a copy of the examples: two phenotypes, a sheet with
# repeated and bad rows, 3 shards; then one phenotype with the patients in a VCF, 2 shards; its
# scan with permutations in 3 parts, equal to one unsharded scan; then
# the shipped configuration of the examples (every phenotype, the VCF, 3 shards). Every
# table must equal, byte for byte, what an unsharded batch writes. A first run in which one shard fails must exit non-zero and keep the finished shards; the
# rerun redoes only what is missing. Settings out of range are refused, and the workflow passes
# snakemake --lint.
#   workflow_test.sh VELMORA_CLI SOURCE_DIR      (exit 77: skipped, snakemake is not installed)
set -euo pipefail

cli="$1"
source_dir="$2"
if ! command -v snakemake >/dev/null; then
  echo "SKIPPED: snakemake is not installed (it is in scripts/packages.txt)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$source_dir"/examples/control.txt "$source_dir"/examples/mthfr_adr.txt "$source_dir"/examples/mthfr_eff.txt .
cp "$source_dir"/tests/data/workflow/patients.tsv "$source_dir"/examples/nat2_adr.txt \
  "$source_dir"/examples/nat2_patients.vcf .
phenotypes=(MTHFR副作用 MTHFR有効性)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A stand-in for the program whose shard 2 of the first phenotype fails, as a killed job would.
cat >flaky-cli <<FLAKY
#!/usr/bin/env bash
if [[ " \$* " == *" --phenotype ${phenotypes[0]} "*" --shard 2/3 "* ]]; then echo "killed" >&2; exit 1; fi
exec "$cli" "\$@"
FLAKY
chmod +x flaky-cli

workflow() {  # workflow PROGRAM [snakemake options]
  local program="$1"
  shift
  snakemake -s "$source_dir/workflow/Snakefile" "$@" \
    --config velmora_cli="$program" shards=3 "phenotypes=[${phenotypes[0]}, ${phenotypes[1]}]" \
    samples=patients.tsv results=results
}

if workflow ./flaky-cli --cores 2 --keep-going >>snakemake.log 2>&1; then fail "the workflow succeeded with a failed shard"; fi
first="results/shards/${phenotypes[0]}"
[[ -f "$first/1-of-3.tsv" && -f "$first/3-of-3.tsv" ]] || fail "finished shards were not kept"
[[ ! -e "$first/2-of-3.tsv" && ! -e "results/${phenotypes[0]}.tsv" ]] || fail "a failed shard left a table"
grep -q killed "results/logs/${phenotypes[0]}/shard-2-of-3.log" || fail "the failed shard's log lacks its error"
kept_before=$(stat -c "%i %y" "$first/1-of-3.tsv" "$first/3-of-3.tsv" "results/${phenotypes[1]}.tsv")

plan=$(workflow "$cli" --dry-run --quiet 2>&1)
[[ $(awk '$1 == "shard" { print $2 }' <<<"$plan") == 1 ]] || fail "the rerun plans more than the one shard: $plan"
workflow "$cli" --cores 2 >>snakemake.log 2>&1 || fail "the rerun failed (see $work/snakemake.log)"
[[ "$kept_before" == "$(stat -c "%i %y" "$first/1-of-3.tsv" "$first/3-of-3.tsv" "results/${phenotypes[1]}.tsv")" ]] ||
  fail "the rerun redid finished work"

printf 'sample_id\tphenotype\trisk\tlower\tupper\tstatus\n' >expected_all.tsv
for p in "${phenotypes[@]}"; do
  status=0
  "$cli" batch --control control.txt --phenotype "$p" --samples patients.tsv --jobs 2 \
    --out "unsharded_$p.tsv" 2>/dev/null || status=$?
  [[ $status -eq 3 ]] || fail "the unsharded batch of $p exited $status, not 3 (bad rows)"
  cmp "unsharded_$p.tsv" "results/$p.tsv" || fail "the table of $p differs from the unsharded batch"
  awk -F'\t' -v OFS='\t' -v p="$p" 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next }
    { print $c["sample_id"], p, $c["risk"], $c["lower"], $c["upper"], $c["status"] }' \
    "unsharded_$p.tsv" >>expected_all.tsv
done
cmp expected_all.tsv results/all_phenotypes.tsv || fail "the long table differs"
rows=$(($(wc -l <patients.tsv) - 1))
[[ $(wc -l <results/all_phenotypes.tsv) -eq $((2 * rows + 1)) ]] || fail "the long table lacks rows"
grep -q 'bad row (line 5)' results/all_phenotypes.tsv || fail "the bad rows are not reported"
# Patients from a VCF: the shards cut its samples as they cut a sheet's rows.
snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --config velmora_cli="$cli" shards=2 \
  "phenotypes=[NAT2副作用]" samples= vcf=nat2_patients.vcf results=vcf_results >>snakemake.log 2>&1 ||
  fail "the workflow on a VCF failed (see $work/snakemake.log)"
"$cli" batch --control control.txt --phenotype NAT2副作用 --vcf nat2_patients.vcf --out unsharded_vcf.tsv \
  2>/dev/null || fail "the unsharded batch of the VCF failed"
cmp unsharded_vcf.tsv vcf_results/NAT2副作用.tsv || fail "the table of the VCF differs from the unsharded batch"
# The scan with its permutations cut into 3 parts: the merged table and text are those of one
# unsharded scan, and the parts are what the rule made.
snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --config velmora_cli="$cli" shards=1 \
  "phenotypes=[NAT2副作用]" samples= vcf=nat2_patients.vcf results=scan_results scan_permutations=20 \
  scan_parts=3 scan_seed=4 >>snakemake.log 2>&1 || fail "the workflow's scan failed (see $work/snakemake.log)"
[[ $(ls scan_results/scan/parts/NAT2副作用 | wc -l) -eq 3 ]] || fail "the scan was not cut into 3 parts"
"$cli" scan --control control.txt --phenotype NAT2副作用 --model all --permutations 20 --seed 4 \
  --out unsharded_scan.tsv --texts unsharded_scan.txt 2>/dev/null || fail "the unsharded scan failed"
cmp unsharded_scan.tsv scan_results/scan/NAT2副作用.tsv || fail "the workflow's scan table differs"
cmp unsharded_scan.txt scan_results/scan/NAT2副作用.txt || fail "the workflow's scan text differs"
# Reports from the shard jobs, when asked for and velmora-report is built: those of one batch.
if [[ -x "$(dirname "$cli")/velmora-report" ]]; then
  export SOURCE_DATE_EPOCH=1765000000
  snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --config velmora_cli="$cli" shards=2 \
    "phenotypes=[NAT2副作用]" samples= vcf=nat2_patients.vcf results=report_results reports=true \
    >>snakemake.log 2>&1 || fail "the workflow with reports failed (see $work/snakemake.log)"
  "$cli" batch --control control.txt --phenotype NAT2副作用 --vcf nat2_patients.vcf --out /dev/null \
    --reports unsharded_reports 2>/dev/null || fail "the unsharded batch with reports failed"
  [[ -f unsharded_reports/P01.pdf ]] || fail "the unsharded batch wrote no reports"
  diff -r unsharded_reports report_results/reports/NAT2副作用 || fail "the workflow's reports differ"
  # The same reports a shard a file: each indexed page is the patient's own report.
  snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --config velmora_cli="$cli" shards=2 \
    "phenotypes=[NAT2副作用]" samples= vcf=nat2_patients.vcf results=book_results reports=per-shard \
    >>snakemake.log 2>&1 || fail "the workflow with per-shard reports failed (see $work/snakemake.log)"
  books=book_results/reports/NAT2副作用
  [[ "$(ls "$books")" == "$(printf '%s\n' shard-1-of-2.pdf shard-1-of-2.tsv shard-2-of-2.pdf shard-2-of-2.tsv)" ]] ||
    fail "per-shard reports wrote $(ls "$books")"
  for index in "$books"/*.tsv; do
    while IFS=$'\t' read -r sample page; do
      cmp <(pdftotext -enc UTF-8 -f "$page" -l "$page" "${index%.tsv}.pdf" -) \
        <(pdftotext -enc UTF-8 "unsharded_reports/$sample.pdf" -) ||
        fail "page $page of ${index%.tsv}.pdf is not $sample's report"
    done < <(tail -n +2 "$index")
  done
  [[ $(cat "$books"/*.tsv | grep -vc ^sample_id) -eq $(ls unsharded_reports | wc -l) ]] ||
    fail "the books do not hold every report"
fi
# The shipped configuration of the examples, from a copy of the repository's layout: every
# phenotype, named as batch --out '{phenotype}' names them.
mkdir -p examples_run unsharded_examples
cp -r "$source_dir/examples" examples_run/examples
(cd examples_run && snakemake -s "$source_dir/workflow/Snakefile" --cores 2 \
  --configfile "$source_dir/workflow/examples.yaml" --config velmora_cli="$cli" >>../snakemake.log 2>&1) ||
  fail "the workflow on the examples failed (see $work/snakemake.log)"
"$cli" batch --control examples_run/examples/control.txt --phenotype all \
  --vcf examples_run/examples/nat2_patients.vcf --out 'unsharded_examples/{phenotype}.tsv' 2>/dev/null || true
[[ $(ls unsharded_examples | wc -l) -eq 4 ]] || fail "the unsharded batch of the examples wrote $(ls unsharded_examples)"
for table in unsharded_examples/*.tsv; do
  cmp "$table" "examples_run/build/workflow-examples/${table#unsharded_examples/}" ||
    fail "$table differs from the workflow's"
done
# Settings that cannot run are refused before any job, naming the key.
for bad in shards=0 threads_per_shard=0 mem_mb_per_shard=-1 reports=maybe shard=3 scan_parts=0 scan_candidates=some; do
  if out=$(snakemake -s "$source_dir/workflow/Snakefile" --cores 1 --dry-run \
    --config velmora_cli="$cli" samples=patients.tsv "$bad" 2>&1); then fail "$bad was accepted"; fi
  grep -q "${bad%%=*}" <<<"$out" || fail "the refusal of $bad does not name it: $out"
done
snakemake -s "$source_dir/workflow/Snakefile" --lint --config velmora_cli="$cli" samples=patients.tsv \
  >lint.log 2>&1 && grep -q "good condition" lint.log || fail "snakemake --lint: $(cat lint.log)"
echo "workflow tables equal the unsharded batch tables; bad settings refused; lint clean"
