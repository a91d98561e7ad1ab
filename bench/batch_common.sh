# What batch_bench.sh and report_bench.sh share (sourced): in the current folder, a 7-locus,
# 500-subject phenotype "bench" (cohort.txt, control.txt) and sheet.tsv, 1000 samples over 100
# distinct genotypes; and best(). Needs $make_cohort, $here (the bench folder) and $repeat.
"$make_cohort" --seed 20250505 --subjects 500 --loci 7 \
  --frequencies "$here/../examples/founders/nat2.txt" \
  --locus-names L1,L2,L3,L4,L5,L6,L7 --allele-names G/A,C/T,T/C,C/T,G/A,A/G,G/A \
  --mode RECESSIVE --target 0100100 --penetrance 0.05,0.35 --unknown-rate 0.02 \
  --description "batch benchmark" --out cohort.txt >/dev/null
printf 'bench\tcohort.txt\tcohort_estimates.txt\n' >control.txt

# 100 distinct genotypes: every code of the first locus with a spread of the others (unknowns
# included), then 1000 samples drawn from them in a fixed scrambled order.
awk 'BEGIN {
  n = 0
  for (g = 0; n < 100; ++g) {
    x = g * 2654435761 % 4294967296; s = ""
    for (k = 0; k < 7; ++k) { c = int(x / 4 ^ k) % 4; if (c == 3 && k % 3 != 0) c = 0; s = s "\t" c }
    if (!(s in seen)) { seen[s] = 1; genotype[n++] = s }
  }
  print "sample_id\tL1\tL2\tL3\tL4\tL5\tL6\tL7"
  for (i = 0; i < 1000; ++i) printf "S%04d%s\n", i, genotype[(i * 37 + int(i / 100)) % 100]
}' >sheet.tsv

best() {  # best wall time in seconds of REPEAT runs of the command
  local best_time="" t
  for ((r = 0; r < repeat; ++r)); do
    local start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    t=$(echo "$(date +%s.%N) - $start" | bc -l)
    if [[ -z "$best_time" ]] || (($(echo "$t < $best_time" | bc -l))); then best_time=$t; fi
  done
  echo "$best_time"
}
