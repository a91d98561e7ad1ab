#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target from the test fixtures and the examples.

usage: fuzz_seeds.py OUT_DIR    (gives OUT_DIR/<target>/*, a few dozen small files; never committed)

A VCF seed keeps the first samples of its file. The calculation target takes 8 bytes of keyed-in genotype before the data file and passes over
files with more than 6 loci or 64 subjects, so its seeds are cut down to their first subjects.
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CALC_SUBJECTS = 24        # subjects kept in a calculation seed
VCF_SAMPLES = 8           # samples kept in a VCF seed
GENOTYPES = [bytes([0x10, 0x32, 0x01, 0x23, 0, 0, 0, 0]),   # 0 1 2 3 1 0 3 2
             bytes([0x00] * 8),                             # all homozygous first allele
             bytes([0x33] * 8)]                             # all unknown


def data_files():
    files = sorted((ROOT / "tests" / "data").glob("*/data.txt"))
    files += sorted(p for p in (ROOT / "examples").glob("*.txt") if p.name != "control.txt")
    return files


def cut_down(data: bytes) -> bytes | None:
    """The file with its first CALC_SUBJECTS subjects, or None when it has more than 6 loci."""
    lines = data.split(b"\n")
    i = 0
    while i < len(lines) and lines[i].startswith(b"#"):
        i += 1
    i += 1                                      # description line
    while i < len(lines) and lines[i].startswith(b"#"):
        i += 1
    if i >= len(lines):
        return None
    fields = lines[i].split(b"\t")
    try:
        loci, subjects = int(fields[0]), int(fields[1])
    except (ValueError, IndexError):
        return None
    if loci > 6:
        return None
    head = lines[:i]
    body = [l for l in lines[i + 1:] if not l.startswith(b"#")]
    locus_lines, subject_lines, rest = body[:loci], body[loci:loci + subjects], body[loci + subjects:]
    keep = subject_lines[:CALC_SUBJECTS]
    header = b"\t".join([str(loci).encode(), str(len(keep)).encode()] + fields[2:])
    return b"\n".join(head + [header] + locus_lines + keep + rest)


def main():
    out = pathlib.Path(sys.argv[1])
    seeds = {name: out / name for name in ("read_control", "read_dat", "set_dat", "calculation",
                                           "phenotype_table", "plink_fileset", "vcf_import")}
    for d in seeds.values():
        d.mkdir(parents=True, exist_ok=True)
    (seeds["read_control"] / "examples_control").write_bytes((ROOT / "examples" / "control.txt").read_bytes())
    (seeds["read_control"] / "short").write_bytes(b"head\nA\ta.txt\tb.txt\nB\tb.txt\t\nC\tc.txt")
    for path in [ROOT / "examples" / "nat2_phenotypes.tsv", ROOT / "tests" / "data" / "cli_import" / "phenotypes.tsv"]:
        (seeds["phenotype_table"] / path.name).write_bytes(path.read_bytes())
    for prefix in [ROOT / "tests" / "data" / "cli_import" / "small", ROOT / "tests" / "data" / "cli_import" / "multi_split",
                   ROOT / "tests" / "data" / "cli_batch_vcf" / "patients"]:
        fam, bim, bed = (prefix.with_suffix(s).read_bytes() for s in (".fam", ".bim", ".bed"))
        lengths = len(fam).to_bytes(2, "little") + len(bim).to_bytes(2, "little")
        (seeds["plink_fileset"] / prefix.name).write_bytes(lengths + fam + bim + bed)
    vcfs = sorted((ROOT / "examples").glob("*.vcf")) + sorted((ROOT / "tests" / "data").glob("cli_*/*.vcf"))
    for path in vcfs:
        lines = path.read_bytes().split(b"\n")
        # The fixed columns and the first samples only: a seed of a few hundred bytes.
        cut = [l if l.startswith(b"##") else b"\t".join(l.split(b"\t")[:9 + VCF_SAMPLES]) for l in lines]
        (seeds["vcf_import"] / f"{path.parent.name}_{path.name}").write_bytes(b"\n".join(cut))
    for path in data_files():
        name = f"{path.parent.name}_{path.stem}"
        data = path.read_bytes()
        (seeds["read_dat"] / name).write_bytes(data)
        (seeds["set_dat"] / name).write_bytes(data)
        small = cut_down(data)
        if small is not None:
            for n, genotype in enumerate(GENOTYPES):
                (seeds["calculation"] / f"{name}_{n}").write_bytes(genotype + small)


if __name__ == "__main__":
    main()
