# The settings, checked, and what the rules of the Snakefile look up: the phenotypes chosen (read
# once per run), whether jobs go to SLURM and fit its nodes, and the jobs' names there.
import json
import os
import pwd
import re
import shlex
import shutil
import subprocess

import snakemake
from snakemake.utils import min_version, validate

min_version("7.21")

configfile: os.path.join(workflow.basedir, "config.yaml")


validate(config, os.path.join(workflow.basedir, "config.schema.yaml"))

# Snakemake 7's SLURM executor looks the user up by $USER, which root shells and CI jobs often lack.
os.environ.setdefault("USER", pwd.getpwuid(os.getuid()).pw_name)

CLI = config["velmora_cli"]
CONTROL = config["control"]
SHARDS = config["shards"]
RESULTS = config["results"]
if bool(config.get("samples")) == bool(config.get("vcf")):
    raise ValueError("config: give the patients as exactly one of samples and vcf")
PATIENTS = config.get("samples") or config["vcf"]
PATIENTS_OPTION = "--samples" if config.get("samples") else "--vcf"
# Reports: none (""), a PDF a patient, or a PDF a shard with a page a patient.
REPORTS = {True: "per-patient", "true": "per-patient", "True": "per-patient",
           "per-patient": "per-patient", "per-shard": "per-shard"}.get(config["reports"], "")
SNAKEMAKE_MAJOR = int(snakemake.__version__.split(".")[0])
# The scan: its permutations (0: no scan), cut into at most that many parts.
SCAN_PERMUTATIONS = config.get("scan_permutations", 0)
SCAN_PARTS = min(config.get("scan_parts", 1), max(SCAN_PERMUTATIONS, 1))
SCAN_OPTIONS = " ".join(
    shlex.quote(word)
    for word in ["--model", str(config.get("scan_model", "all")),
                 "--candidates", str(config.get("scan_candidates", "full")),
                 "--permutations", str(SCAN_PERMUTATIONS), "--seed", str(config.get("scan_seed", 1))]
)


def scan_part_range(k):
    """FIRST:LAST of the permutations of scan part k (1-based): the parts cut them evenly."""
    return f"{(k - 1) * SCAN_PERMUTATIONS // SCAN_PARTS + 1}:{k * SCAN_PERMUTATIONS // SCAN_PARTS}"

# The phenotype list travels to the jobs in the environment (sbatch exports it), so that velmora-cli
# reads the control table once per run, not once more in every job that parses this file.
PHENOTYPES_VARIABLE = "VELMORA_WORKFLOW_PHENOTYPES"


def chosen_phenotypes():
    """(name, data file, file-name stem) of each chosen phenotype, as velmora-cli reads the control
    table and names the tables of batch --out '{phenotype}'."""
    wanted = config["phenotypes"]
    names = [wanted] if isinstance(wanted, str) else [str(name) for name in wanted]
    key = [os.path.abspath(CONTROL), names]
    passed = json.loads(os.environ.get(PHENOTYPES_VARIABLE, "null"))
    if passed and passed["key"] == key:
        return passed["phenotypes"]
    command = [CLI, "phenotypes", "--control", CONTROL, "--phenotype", *names]
    try:
        listing = subprocess.run(command, capture_output=True)
    except OSError as e:
        raise ValueError(f"config: velmora_cli {CLI} cannot be run: {e.strerror}") from None
    if listing.returncode != 0:
        raise ValueError(listing.stderr.decode(errors="replace").strip())
    phenotypes = [line.split("\t") for line in listing.stdout.decode().split("\n")[1:-1]]
    os.environ[PHENOTYPES_VARIABLE] = json.dumps({"key": key, "phenotypes": phenotypes})
    return phenotypes


def submits_to_slurm():
    """Whether this run is the one that submits jobs to SLURM (not a job's own run of this file)."""
    if "SLURM_JOB_ID" in os.environ:
        return False
    plugin = getattr(workflow, "executor_plugin", None)  # Snakemake 8 and later
    if plugin is not None:
        return getattr(plugin, "name", "") == "slurm" and not workflow.remote_exec
    # Snakemake 7: a run that submits jobs (not local) from the controller, on a SLURM host.
    return (not getattr(workflow, "run_local", True) and workflow.mode == 0
            and shutil.which("sinfo") is not None)


def refuse_shards_no_node_takes():
    """A job asking for more CPUs or memory than any node has waits in the queue for ever
    (PartitionConfig): refuse such settings before anything is submitted."""
    threads, mem_mb = config["threads_per_shard"], config["mem_mb_per_shard"]
    listing = subprocess.run(["sinfo", "-h", "-N", "-o", "%c %m"], capture_output=True, text=True)
    nodes = [tuple(int(x.rstrip("+")) for x in line.split()) for line in listing.stdout.splitlines()
             if len(line.split()) == 2]
    if listing.returncode != 0 or not nodes:
        raise ValueError(f"SLURM's nodes cannot be listed (sinfo): {listing.stderr.strip()}")
    if not any(cpus >= threads and memory >= mem_mb for cpus, memory in nodes):
        cpus, memory = max(nodes)
        raise ValueError(
            f"config: threads_per_shard {threads} and mem_mb_per_shard {mem_mb} fit no SLURM node "
            f"(the largest has {cpus} CPUs and {memory} MB): such a job would wait for ever")


if submits_to_slurm():
    refuse_shards_no_node_takes()


def slurm_job_name(name_of):
    """Snakemake 7 names every SLURM job snakejob_RULE_N; a later -J names the phenotype and shard
    (`name_of(wildcards)`). Snakemake 8's plugin names jobs itself and puts the rule and wildcards
    in the job's comment, so it gets nothing."""
    return lambda w: "" if SNAKEMAKE_MAJOR >= 8 else f"-J {shlex.quote(f'velmora_{name_of(w)}')}"


