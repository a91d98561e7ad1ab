#!/usr/bin/env bash
# The sharded workflow against one batch: the same work (a 10-locus, 3000-subject phenotype, 3000
# samples over GENOTYPES distinct genotypes) as one `velmora-cli batch --jobs 2`, and as the
# workflow of workflow/ with 2 and with 4 shards of one thread each on `--cores 2`. Reports the
# wall times, the workflow's overhead as a share of the batch's time, and each shard's work (the
# genotypes it estimated and its own time, from Snakemake's benchmark files). Checks that every
# workflow table equals the batch's byte for byte.
# The default size takes about a minute of work on two cores.
#   bench/workflow_bench.sh [BUILD_DIR] [GENOTYPES]     (default: build/release, 1500)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build/release}" && pwd)"
genotypes="${2:-1500}"
cli="$build/cli/velmora-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build/bench/make_cohort" --seed 20250505 --subjects 3000 --loci 10 --haplotypes 24 \
  --mode RECESSIVE --penetrance 0.05,0.35 --unknown-rate 0.03 \
  --description "workflow benchmark" --out cohort.txt >/dev/null
printf 'bench\tcohort.txt\tcohort_estimates.txt\n' >control.txt

# GENOTYPES distinct genotypes of codes 0 to 2 spread over all 3^10, then 3000 samples over them.
awk -v want="$genotypes" 'BEGIN {
  n = 0
  for (g = 0; n < want; ++g) {
    s = ""; x = g * 7919 % 59049
    for (k = 0; k < 10; ++k) { s = s "\t" x % 3; x = int(x / 3) }
    if (!(s in seen)) { seen[s] = 1; genotype[n++] = s }
  }
  printf "sample_id"; for (k = 1; k <= 10; ++k) printf "\tSNP%d", k; print ""
  for (i = 0; i < 3000; ++i) printf "S%04d%s\n", i, genotype[(i * 37) % want]
}' >sheet.tsv

seconds() {  # wall time of the command in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

t_batch=$(seconds "$cli" batch --control control.txt --phenotype bench --samples sheet.tsv --jobs 2 --out batch.tsv)
echo "$(tail -n +2 sheet.tsv | wc -l) samples, $genotypes distinct genotypes, 3000 subjects, 10 loci"
printf 'batch --jobs 2                     %8.2f s\n' "$t_batch"
for shards in 2 4; do
  t=$(seconds snakemake -s "$here/../workflow/Snakefile" --cores 2 --directory "$work" \
    --config velmora_cli="$cli" control=control.txt phenotypes=all samples=sheet.tsv \
    shards="$shards" threads_per_shard=1 results="r$shards")
  cmp -s batch.tsv "r$shards/bench.tsv" || { echo "FAIL: the $shards-shard table differs"; exit 1; }
  printf 'workflow, %d shards, --cores 2     %8.2f s   overhead %+.1f %% of the batch\n' \
    "$shards" "$t" "$(echo "($t - $t_batch) / $t_batch * 100" | bc -l)"
  for k in $(seq 1 "$shards"); do
    estimated=$(grep -o '[0-9]* distinct genotypes' "r$shards/logs/bench/shard-$k-of-$shards.log" | cut -d' ' -f1)
    job=$(awk 'NR == 2 { print $1 }' "r$shards/benchmarks/bench/shard-$k-of-$shards.tsv")
    printf '  shard %d/%d: %4d genotypes, %7.2f s\n' "$k" "$shards" "$estimated" "$job"
  done
done
echo "every workflow table equals the batch's byte for byte"
