#!/usr/bin/env bash
# Writes the four example genotype data files again with the cohort generator. The same
# generator and seeds give the same bytes, so a rerun changes nothing in git.
#   examples/regenerate.sh [path/to/make_cohort]    (default: build/release/bench/make_cohort)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
make_cohort="${1:-$here/../build/release/bench/make_cohort}"
cd "$here"

# NAT2 slow acetylator haplotype *6A and a liver reaction: two copies needed (recessive).
"$make_cohort" --seed 20240101 --subjects 600 --loci 7 --frequencies founders/nat2.txt \
  --locus-names rs1801279,rs1041983,rs1801280,rs1799929,rs1799930,rs1208,rs1799931 \
  --allele-names G/A,C/T,T/C,C/T,G/A,A/G,G/A \
  --mode RECESSIVE --target 0100100 --penetrance 0.05,0.35 --unknown-rate 0.01 \
  --comment "NAT2の7 SNPとイソニアジド肝障害（合成データ、実在の患者ではない）" \
  --comment "表現型 1=肝障害あり 0=なし、遺伝子型 0/1/2、3=不明" \
  --description "NAT2遺伝子型とイソニアジド副作用" \
  --out nat2_adr.txt

# MTHFR 677T and methotrexate toxicity: risk grows with each copy (genotype model).
"$make_cohort" --seed 20240202 --subjects 300 --loci 2 --frequencies founders/mthfr.txt \
  --locus-names rs1801133,rs1801131 --allele-names C/T,A/C \
  --mode GENOTYPE --target 10 --penetrance 0.10,0.20,0.45 --unknown-rate 0.01 \
  --comment "MTHFR C677T・A1298Cとメトトレキサート副作用（合成データ）" \
  --description "MTHFR遺伝子型とメトトレキサート副作用" \
  --out mthfr_adr.txt

# MTHFR 677T and response to folate: one copy suffices, whatever lies at 1298 (masked).
"$make_cohort" --seed 20240303 --subjects 250 --loci 2 --frequencies founders/mthfr.txt \
  --locus-names rs1801133,rs1801131 --allele-names C/T,A/C \
  --mode DOMINANT --target 1* --penetrance 0.40,0.65 --unknown-rate 0.02 \
  --comment "MTHFR 677Tと葉酸補充の有効性（合成データ）、1298は問わない" \
  --description "MTHFR遺伝子型と葉酸の有効性" \
  --out mthfr_eff.txt

# SAA1.3 and AA amyloidosis in rheumatoid arthritis; rs2229338 is monomorphic in this cohort.
"$make_cohort" --seed 20240404 --subjects 350 --loci 4 --frequencies founders/saa1.txt \
  --locus-names rs12218,rs1136743,rs1136747,rs2229338 --allele-names C/T,C/T,C/T,G \
  --one-allele-locus 4 \
  --mode GENOTYPE --target 1100 --penetrance 0.05,0.15,0.40 --unknown-rate 0.01 \
  --comment "SAA1とAAアミロイドーシス発症（関節リウマチ患者の合成データ）" \
  --comment "rs2229338はこの集団では単一アレル" \
  --description "SAA1ハプロタイプとアミロイドーシス発症リスク" \
  --out saa_amyloid.txt

# The NAT2 cohort as the field's files, for the import example of the README: a VCF (chromosome 8,
# positions 18,400,000 plus the cDNA position: illustrative, not a reference build) with two
# further sites, its phenotype table, the PLINK 1 fileset plink2 makes of it, and four patients.
python3 - <<'PY'
lines = [l for l in open("nat2_adr.txt", encoding="cp932").read().split("\n") if l and not l.startswith("#")]
loci, subjects = (int(x) for x in lines[1].split("\t"))
sites = [l.split("\t") for l in lines[2:2 + loci]]
rows = [l.split("\t") for l in lines[2 + loci:2 + loci + subjects]]
cdna = [191, 282, 341, 481, 590, 803, 857]
calls = {"0": "0/0", "1": "0/1", "2": "1/1", "3": "./."}
header = ("##fileformat=VCFv4.2\n##contig=<ID=8>\n"
          '##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
          "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t")


def site(pos, name, ref, alt, genotypes):
    return f"8\t{pos}\t{name}\t{ref}\t{alt}\t.\tPASS\t.\tGT\t" + "\t".join(genotypes) + "\n"


with open("nat2_cohort.vcf", "w", newline="\n") as vcf:
    vcf.write(header + "\t".join(r[0] for r in rows) + "\n")
    vcf.write(site(18399950, ".", "C", "T", ["0/0"] * len(rows)))
    for k, (name, ref, alt) in enumerate(sites):
        vcf.write(site(18400000 + cdna[k], name, ref, alt, [calls[r[2 + k]] for r in rows]))
    vcf.write(site(18401000, "rs4986997", "C", "T", ["0/0"] * len(rows)))
with open("nat2_phenotypes.tsv", "w", encoding="utf-8", newline="\n") as table:
    table.write("患者ID\t肝障害\n" + "".join(f"{r[0]}\t{r[1]}\n" for r in rows))
patients = {"P01": "0/0 0/1 0/0 0/1 0/1 0/0 0/0", "P02": "0/0 1/1 0/0 0/0 1/1 0/0 0/0",
            "P03": "0/0 0/0 0/0 0/0 0/0 0/0 0/0", "P04": "0/0 0/1 ./. 0/0 0/1 0/0 0/0"}
with open("nat2_patients.vcf", "w", newline="\n") as vcf:
    vcf.write(header + "\t".join(patients) + "\n")
    for k, (name, ref, alt) in enumerate(sites):
        genotypes = [patients[p].split()[k] for p in patients]
        if name == "rs1208":  # REF and ALT the other way round than in the data file
            ref, alt = alt, ref
            genotypes = [{"0/0": "1/1", "1/1": "0/0"}.get(g, g) for g in genotypes]
        vcf.write(site(18400000 + cdna[k], name, ref, alt, genotypes))
PY
plink2 --vcf nat2_cohort.vcf --make-bed --out nat2_cohort >/dev/null
rm -f nat2_cohort.log
