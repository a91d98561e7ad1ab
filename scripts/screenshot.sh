#!/usr/bin/env bash
# Builds the window and saves a picture of it after one calculation on the examples to
# docs/screenshot.png, and the chart window after a calculation of the same phenotype to
# docs/charts.png (offscreen platform, no display needed). The charts use their own genotype row,
# by default 3 (every locus unknown), so that the breakdown has several diplotypes to show. Also one
# patient's report of `velmora-cli batch --reports` (NAT2, a patient heterozygous at four loci and
# untyped at one, with the example's report settings) as docs/report.png (pdftoppm), and the
# cohort import dialog, filled in on the example VCF before anything is written, as
# docs/cohort_import.png.
# Usage: scripts/screenshot.sh [PHENOTYPE_INDEX [GENOTYPE_ROW [CHART_GENOTYPE_ROW]]]
#        (defaults 0, 1 and 3)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build/screenshot}"

cmake -S "$root" -B "$build" -G Ninja -DVELMORA_GUI=ON -DVELMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velmora-screenshot velmora-import-screenshot velmora-cli velmora-report -j2

# The calculation writes its estimates and trace files into the working directory: run on a copy.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples/." "$work/"

mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen "$build/app/velmora-screenshot" "$work" "$root/docs/screenshot.png" "${1:-0}" "${2:-1}"
echo "wrote docs/screenshot.png"
QT_QPA_PLATFORM=offscreen "$build/app/velmora-screenshot" "$work" "$work/window.png" "${1:-0}" "${3:-3}" - \
  "$root/docs/charts.png"
echo "wrote docs/charts.png"

printf 'sample_id\trs1801279\trs1041983\trs1801280\trs1799929\trs1799930\trs1208\trs1799931\n患者001\t0\t1\t1\t1\t0\t1\t3\n' \
  >"$work/patient.tsv"
(cd "$work" && SOURCE_DATE_EPOCH=1765000000 "$build/cli/velmora-cli" batch --control control.txt \
  --phenotype NAT2副作用 --samples patient.tsv --out report.tsv --reports reports \
  --report-settings report_settings.txt)
pdftoppm -png -r 110 -singlefile "$work/reports/患者001.pdf" "$root/docs/report"
echo "wrote docs/report.png"
QT_QPA_PLATFORM=offscreen "$build/app/velmora-import-screenshot" "$work" "$root/docs/cohort_import.png"
echo "wrote docs/cohort_import.png"
