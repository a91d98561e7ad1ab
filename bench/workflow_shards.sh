#!/usr/bin/env bash
# What a shard job costs: the workflow of two trees side by side on one phenotype of the examples
# (NAT2副作用) with PATIENTS patients over 6 distinct genotypes, at 4 and at 16 shards, local jobs on
# `--cores 2`, the trees alternating (OLD NEW OLD NEW ...). Prints each tree's median wall time
# per shard count, the shards that had rows (from the shard tables), and the cost of one more
# shard job: (t16 - t4) / 12. Each tree is a checkout whose build/release holds velmora-cli.
#   bench/workflow_shards.sh OLD_TREE NEW_TREE [PATIENTS] [ROUNDS]     (default 20000, 3)
set -euo pipefail

old="$(cd "$1" && pwd)"
new="$(cd "$2" && pwd)"
patients="${3:-20000}"
rounds="${4:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$new"/examples/*.txt "$work/"
cd "$work"
# PATIENTS rows over 6 genotypes of the 7 NAT2 loci, in a repeating order.
awk -v n="$patients" 'BEGIN {
  split("0 1 0 0 1 0 0|1 1 1 0 0 0 0|0 0 0 0 0 0 0|2 1 0 1 0 1 0|0 2 2 2 0 0 1|1 0 1 0 2 0 0", g, "|")
  print "sample_id\trs1801279\trs1041983\trs1801280\trs1799929\trs1799930\trs1208\trs1799931"
  for (i = 0; i < n; ++i) { row = g[i % 6 + 1]; gsub(" ", "\t", row); printf "P%06d\t%s\n", i, row }
}' >patients.tsv

seconds() {  # TREE SHARDS: wall seconds of one run of the tree's workflow, from nothing
  local tree="$1" shards="$2" start end
  rm -rf results .snakemake
  start=$(date +%s.%N)
  snakemake -s "$tree/workflow/Snakefile" --cores 2 --config velmora_cli="$tree/build/release/cli/velmora-cli" \
    control=control.txt "phenotypes=[NAT2副作用]" samples=patients.tsv shards="$shards" results=results \
    >/dev/null 2>&1 || { echo "FAILED: $tree at $shards shards" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
with_rows() {  # SHARDS: the shard tables that hold rows
  local k count=0
  for ((k = 1; k <= $1; ++k)); do
    [[ $(grep -cv '^#' "results/shards/NAT2副作用/$k-of-$1.tsv") -gt 1 ]] && count=$((count + 1))
  done
  echo "$count"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1 /proc/loadavg); $patients patients, 6 distinct genotypes, NAT2副作用"
declare -A times filled
for ((r = 1; r <= rounds; ++r)); do
  for shards in 4 16; do
    for tree in old new; do
      t=$(seconds "${!tree}" "$shards")
      times[$tree$shards]+="$t "
      filled[$tree$shards]=$(with_rows "$shards")
    done
  done
done
for tree in old new; do
  t4=$(tr ' ' '\n' <<<"${times[${tree}4]}" | grep . | median)
  t16=$(tr ' ' '\n' <<<"${times[${tree}16]}" | grep . | median)
  printf '%-4s 4 shards %6.2f s (%d with rows)   16 shards %6.2f s (%d with rows)   a shard job %5.2f s\n' \
    "$tree" "$t4" "${filled[${tree}4]}" "$t16" "${filled[${tree}16]}" "$(echo "($t16 - $t4) / 12" | bc -l)"
done
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"
