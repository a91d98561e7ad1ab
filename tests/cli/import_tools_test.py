#!/usr/bin/env python3
"""One generated cohort as plain VCF, bgzipped and indexed VCF, BCF and a PLINK 1 fileset made by
plink2 must import to byte-identical data files, and their genotypes and counts must agree with
what bcftools query reads from the VCF.
The example NAT2 cohort, as VCF and as PLINK fileset, must give back the example data file.
A multi-allelic site imports alike unsplit, split by bcftools norm -m- (as VCF, indexed BCF and
plink2's fileset); imputed dosages give plink2's hard calls.
    import_tools_test.py VELMORA_CLI MAKE_VCF WORK_DIR EXAMPLES_DIR"""
import os
import random
import shutil
import subprocess
import sys

cli, make_vcf, work, examples = (os.path.abspath(a) for a in sys.argv[1:5])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.chdir(work)


def run(*args, stdout=None):
    result = subprocess.run(args, stdout=stdout or subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit status {result.returncode}\n{result.stderr}")
    return result


run(make_vcf, "--seed", "11", "--samples", "300", "--sites", "60", "--out", "cohort.vcf", "--phenotypes", "ph.tsv")
with open("cohort.vcf.gz", "wb") as gz:
    run("bgzip", "-c", "cohort.vcf", stdout=gz)
run("tabix", "-p", "vcf", "cohort.vcf.gz")
run("bcftools", "view", "-Ob", "-o", "cohort.bcf", "cohort.vcf")
run("bcftools", "index", "cohort.bcf")
run("plink2", "--vcf", "cohort.vcf", "--vcf-half-call", "m", "--make-bed", "--out", "cohort")

sources = {"vcf": ["--vcf", "cohort.vcf"], "vcf.gz": ["--vcf", "cohort.vcf.gz"],
           "bcf": ["--vcf", "cohort.bcf"], "bed": ["--bfile", "cohort"]}
# Names in scrambled order across both chromosomes (written in that order), sites without ID and
# a one-allele site among them; a region; positions only (fetched through the index where there is one).
selections = {
    "names": ["--loci", "rs7041,1:1400,rs7003,rs7010,2:4400,rs7032,rs7000,rs7057"],
    "region": ["--region", "2:4000-5000"],
    "positions": ["--loci", "1:1900,1:1400,1:2400"],
    "filtered": ["--loci", "rs7001,rs7002,rs7003,rs7005,rs7006", "--keep-unphenotyped", "--max-unknown-loci", "0"],
}
# Independent expectation from bcftools query: codes from the GT strings, subjects from the table.
query = run("bcftools", "query", "-f", "%CHROM\t%POS\t%ID\t%REF\t%ALT[\t%GT]\n", "cohort.vcf").stdout
samples = run("bcftools", "query", "-l", "cohort.vcf").stdout.split()
sites = {}
chroms = []
for line in query.splitlines():
    chrom, pos, site_id, ref, alt, *calls = line.split("\t")
    name = f"{chrom}:{pos}" if site_id == "." else site_id
    chroms += [] if chrom in chroms else [chrom]
    sites[name] = (ref, "" if alt == "." else alt, calls, (chroms.index(chrom), int(pos)), f"{chrom}:{pos}")
in_region = sum(1 for s in sites.values() if s[4].startswith("2:") and 4000 <= s[3][1] <= 5000)
loci_of = {"names": 8, "region": in_region, "positions": 3, "filtered": 5}

failures = []
for selection, options in selections.items():
    outputs = {}
    for source, args in sources.items():
        out = f"{selection}_{source}.txt"
        run(cli, "import", *args, *options, "--phenotypes", "ph.tsv", "--model", "DOMINANT",
            "--target", "1" + "0" * (loci_of[selection] - 1), "--description", "cohort", "--out", out)
        with open(out, "rb") as f:
            outputs[source] = f.read()
    for source, data in outputs.items():
        if data != outputs["vcf"]:
            failures.append(f"{selection}: {source} differs from the plain VCF")

status = {}
with open("ph.tsv") as f:
    next(f)
    for row in f:
        sample, value = row.rstrip("\n").split("\t")
        status[sample] = value if value in ("0", "1") else "9"


def code(call):
    alleles = call.replace("|", "/").split("/")
    return "3" if "." in alleles else str(alleles.count("1"))


names = selections["names"][1].split(",")
expected_order = names  # the loci as --loci gives them
with open("names_vcf.txt", "rb") as f:
    lines = f.read().decode("ascii").split("\n")
kept = [s for s in samples if s in status]
expected = ["cohort", f"{len(names)}\t{len(kept)}"]
for n in expected_order:
    ref, alt = sites[n][:2]
    expected.append(f"{n}\t{ref}\t{alt}\t{sites[n][4]}")
for s_index, sample in enumerate(samples):
    if sample in status:
        codes = [code(sites[n][2][s_index]) for n in expected_order]
        expected.append("\t".join([sample, status[sample]] + codes))
expected += ["DOMINANT\t10000000", ""]
if lines != expected:
    first = next(i for i, (a, b) in enumerate(zip(lines + [""] * len(expected), expected)) if a != b)
    failures.append(f"names_vcf.txt line {first + 1}: {lines[first]!r}, bcftools query gives {expected[first]!r}")

# The examples: the NAT2 cohort exported from nat2_adr.txt imports to that file (comments and the
# places of the loci aside).
with open(os.path.join(examples, "nat2_adr.txt"), "rb") as f:
    nat2 = b"".join(line for line in f.readlines() if not line.startswith(b"#"))
nat2_loci = "rs1801279,rs1041983,rs1801280,rs1799929,rs1799930,rs1208,rs1799931"
for source, args in {"vcf": ["--vcf", "nat2_cohort.vcf"], "bed": ["--bfile", "nat2_cohort"]}.items():
    out = os.path.join(work, f"nat2_{source}.txt")
    run(cli, "import", *[os.path.join(examples, a) if a.startswith("nat2") else a for a in args],
        "--phenotypes", os.path.join(examples, "nat2_phenotypes.tsv"), "--loci", nat2_loci, "--model", "RECESSIVE",
        "--target", "0100100", "--description", "NAT2遺伝子型とイソニアジド副作用", "--out", out)
    with open(out, "rb") as f:
        lines = f.read().split(b"\n")
        for k in range(2, 9):
            name, ref, alt, place = lines[k].split(b"\t")
            if not place.startswith(b"8:184"):
                failures.append(f"nat2 {source}: {name} has the place {place}")
            lines[k] = b"\t".join([name, ref, alt])
        if b"\n".join(lines) != nat2:
            failures.append(f"the example cohort as {source} does not give back nat2_adr.txt")

# A multi-allelic site at the ALT its CHROM:POS:REF:ALT names: unsplit, split by bcftools, as BCF
# fetched through its index and as plink2's fileset of the split file, one data file.
header = ("##fileformat=VCFv4.2\n##contig=<ID=1,length=5000>\n"
          "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
          "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + "\t".join(f"M{k}" for k in range(12)) + "\n")
multi_calls = ["0/0", "0/1", "0/2", "1/2", "2/2", "1/1", "0/0", "./.", "0/1", "0/2", "0/0", "1|2"]
with open("multi.vcf", "w") as f:
    f.write(header + "1\t100\trsM\tG\tA,T\t.\t.\t.\tGT\t" + "\t".join(multi_calls) + "\n"
            + "1\t300\trsN\tC\tT\t.\t.\t.\tGT\t" + "\t".join(["0/1", "1/1", "0/0"] * 4) + "\n")
with open("multi_ph.tsv", "w") as f:
    f.write("id\tstatus\n" + "".join(f"M{k}\t{k % 2}\n" for k in range(12)))
run("bcftools", "norm", "-m-", "-Ov", "-o", "multi_split.vcf", "multi.vcf")
run("bcftools", "view", "-Ob", "-o", "multi_split.bcf", "multi_split.vcf")
run("bcftools", "index", "multi_split.bcf")
run("plink2", "--vcf", "multi_split.vcf", "--make-bed", "--out", "multi_split")
multi_outputs = {}
for name, args in {"unsplit": ["--vcf", "multi.vcf"], "split": ["--vcf", "multi_split.vcf"],
                   "bcf": ["--vcf", "multi_split.bcf"], "bed": ["--bfile", "multi_split"]}.items():
    run(cli, "import", *args, "--phenotypes", "multi_ph.tsv", "--loci", "1:100:G:A,1:300", "--model", "DOMINANT",
        "--target", "10", "--description", "multi", "--out", f"multi_{name}.txt")
    with open(f"multi_{name}.txt", "rb") as f:
        multi_outputs[name] = f.read()
expected_codes = {"0/0": "0", "0/1": "1", "1/1": "2"}  # any call of T, or missing: unknown
got = [line.split(b"\t")[2].decode() for line in multi_outputs["unsplit"].split(b"\n")[4:16]]
if got != [expected_codes.get(c, "3") for c in multi_calls]:
    failures.append(f"multi-allelic site at 1:100:G:A: codes {got}")
for name, data in multi_outputs.items():
    if data != multi_outputs["unsplit"]:
        failures.append(f"multi-allelic site: the {name} form differs from the unsplit record")

# Imputed dosages (DS only) through --hard-call-threshold, against plink2's hard calls of them;
# no dosage lies within 0.005 of the threshold's edge, where rounding may differ.
rng = random.Random(5)
dosages = []
while len(dosages) < 2 * 40:
    d = round(rng.uniform(0, 2), 3)
    if abs(abs(d - round(d)) - 0.1) > 0.005:
        dosages.append(d)
with open("dosage.vcf", "w") as f:
    f.write(header.replace("##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">",
                           "##FORMAT=<ID=DS,Number=A,Type=Float,Description=\"Dosage\">")
            .replace("\t".join(f"M{k}" for k in range(12)), "\t".join(f"D{k}" for k in range(40))))
    for site in range(2):
        f.write(f"1\t{100 * (site + 1)}\trsD{site}\tC\tT\t.\t.\t.\tDS\t"
                + "\t".join(str(d) for d in dosages[site * 40:(site + 1) * 40]) + "\n")
with open("dosage_ph.tsv", "w") as f:
    f.write("id\tstatus\n" + "".join(f"D{k}\t{k % 2}\n" for k in range(40)))
run("plink2", "--vcf", "dosage.vcf", "dosage=DS", "--hard-call-threshold", "0.1", "--make-bed", "--out", "dosage")
imported = {}
for name, args in {"vcf": ["--vcf", "dosage.vcf", "--hard-call-threshold", "0.1"], "plink2": ["--bfile", "dosage"]}.items():
    run(cli, "import", *args, "--phenotypes", "dosage_ph.tsv", "--loci", "rsD0,rsD1", "--model", "DOMINANT",
        "--target", "10", "--description", "dosage", "--out", f"dosage_{name}.txt")
    with open(f"dosage_{name}.txt", "rb") as f:
        imported[name] = [line.split(b"\t")[2:] for line in f.read().split(b"\n")[4:44]]
if imported["vcf"] != imported["plink2"]:
    failures.append("hard calls of imputed dosages differ from plink2's")

if failures:
    sys.exit("\n".join(failures))
print(f"{len(selections)} selections x {len(sources)} sources agree; {len(kept)} subjects match bcftools query")
