#!/usr/bin/env bash
# The workflow on a real one-node SLURM cluster started here: munged, slurmctld and slurmd as
# daemons with a configuration, state and logs under a temporary folder (no accounting, plugins
# that need neither cgroups nor systemd), the node's CPUs and memory as slurmd finds them, a default
# partition and the one the profile names. The examples run with README.md's commands: the shipped
# profile with the partition added as README.md says, --directory, a relative settings file, reports
# on, USER unset; one shard job is cancelled while it runs. Checks: every job went through sbatch
# in that partition, named by its phenotype and shard (the controller's job completion log), the
# cancelled shard's message is in its SLURM log, the rerun submits only that shard and its merge,
# each run ends within a bound that Snakemake's default status-check rate would miss, and every
# table and report equals the unsharded batch byte for byte. Then a table of breaks (an account
# line, no status-check limit, more threads per shard than the node has), each caught by the same
# checks. Every daemon started is stopped, by its PID.
#   slurm_test.sh VELMORA_CLI SOURCE_DIR      (exit 77: skipped, not root or a tool missing)
set -euo pipefail

cli="$1"
source_dir="$2"
for tool in munged munge unmunge slurmctld slurmd sbatch scancel scontrol sinfo snakemake python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (slurm-wlm, munge and snakemake are in scripts/packages.txt)"
    exit 77
  fi
done
if [[ "$(id -u)" -ne 0 ]]; then
  echo "SKIPPED: slurmd runs jobs as their user and must run as root"
  exit 77
fi

work="$(mktemp -d)"
daemons=()  # PIDs, in the order started
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
stop_cluster() {
  local status=$? pid p
  trap - EXIT
  cd /
  if [[ ${#daemons[@]} -gt 1 ]]; then
    # Jobs first, so that no job step outlives the daemons.
    timeout 20 scancel --user=root 2>/dev/null || true
  fi
  for ((i = ${#daemons[@]} - 1; i >= 0; --i)); do
    pid="${daemons[i]}"
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # Job steps left behind run in the run folder.
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/cwd" 2>/dev/null)" == "$work"* ]] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  if [[ $status -ne 0 ]]; then
    for log in "$work"/log/*.log; do
      echo "---- $log (last lines)" >&2
      tail -n 15 "$log" >&2
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# waits up to SECONDS for a command to succeed
wait_for() {
  local seconds="$1"
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

mkdir -p "$work"/{munge,state/ctld,state/d,log,run}
chmod 700 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
munge_socket="$work/munge/munge.socket"
munged --foreground --force --socket="$munge_socket" --key-file="$work/munge/munge.key" \
  --log-file="$work/log/munged.log" --pid-file="$work/munge/munged.pid" \
  --seed-file="$work/munge/munged.seed" 2>>"$work/log/munged.log" &
daemons+=($!)
wait_for 20 bash -c "munge -n -S '$munge_socket' | unmunge -S '$munge_socket'" || fail "munged did not start"

# Two free TCP ports for the controller and the node.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
# "NodeName=HOST CPUs=... RealMemory=..." as slurmd finds this machine.
node_line="$(slurmd -C | head -n 1)"
node="$(sed -E 's/^NodeName=([^ ]+).*/\1/' <<<"$node_line")"
partition=velmora
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=velmora-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge_socket
StateSaveLocation=$work/state/ctld
SlurmdSpoolDir=$work/state/d
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$work/log/jobcomp.txt
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SchedulerType=sched/backfill
ReturnToService=2
SlurmdParameters=config_overrides
$node_line NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=main Nodes=$node Default=YES MaxTime=INFINITE State=UP
PartitionName=$partition Nodes=$node Default=NO MaxTime=INFINITE State=UP
CONF
slurmctld -D -i >>"$work/log/slurmctld.log" 2>&1 &
daemons+=($!)
wait_for 30 scontrol ping || fail "slurmctld did not start"
slurmd -D >>"$work/log/slurmd.log" 2>&1 &
daemons+=($!)
node_idle() { [[ "$(sinfo -h -n "$node" -o %T)" == idle ]]; }
wait_for 60 node_idle || fail "the node did not come up: $(sinfo -N 2>&1)"

# As README.md tells a user: the examples in a run folder, the settings in a file of its own given
# relative to where snakemake starts, with reports; a copy of the shipped profile with the
# partition set in its default-resources.
run="$work/run-folder"
mkdir -p "$run"
cp -r "$source_dir/examples" "$run/examples"
cp -r "$source_dir/workflow/profiles/slurm" "$work/profile"
printf 'default-resources:\n  - slurm_partition=%s\n' "$partition" >>"$work/profile/config.yaml"
settings() {  # settings PROGRAM [KEY: VALUE ...]: the run folder's settings file
  local program="$1" lines line
  shift
  lines="$(sed -e '/^velmora_cli:/d' -e '/^results:/d' "$source_dir/workflow/examples.yaml"
    printf 'velmora_cli: %s\nresults: results\nreports: true\n' "$program")"
  for line in "$@"; do lines="$(grep -v "^${line%%:*}:" <<<"$lines")"; done
  printf '%s\n' "$lines" "$@" >"$run/settings.yaml"
}
# The program, except that shard 2 of NAT2副作用 tells its job ID and waits to be cancelled.
cat >"$run/slow-cli" <<SLOW
#!/usr/bin/env bash
if [[ " \$* " == *" --phenotype NAT2副作用 "*" --shard 2/3 "* ]]; then
  echo "\$SLURM_JOB_ID" >"$work/slow-job"
  sleep 600
fi
exec "$cli" "\$@"
SLOW
chmod +x "$run/slow-cli"
export SOURCE_DATE_EPOCH=1765000000

# The README's command. A run that queries job states at Snakemake's default rate (one job in 33 s)
# takes minutes where this one takes seconds: past the bound it counts as failed.
bound=300
workflow() {  # workflow [PROFILE]
  (cd "$work" && env -u USER timeout -k 30 "$bound" snakemake -s "$source_dir/workflow/Snakefile" \
    --directory run-folder --configfile run-folder/settings.yaml --profile "${1:-$work/profile}") \
    >>"$work/log/snakemake.log" 2>&1
}
jobs_named() {  # jobs_named PATTERN: the controller's count of finished jobs whose names match
  grep -cE "Name=velmora_$1 JobState=COMPLETED Partition=$partition " "$work/log/jobcomp.txt" || true
}

settings ./slow-cli
workflow &
first=$!
slow_started() { [[ -s "$work/slow-job" ]] || ! kill -0 "$first"; }
wait_for 300 slow_started && [[ -s "$work/slow-job" ]] ||
  fail "shard 2 of NAT2副作用 did not start: $(tail -n 20 "$work/log/snakemake.log")"
slow_job="$(cat "$work/slow-job")"
scancel "$slow_job"
if wait "$first"; then fail "the workflow succeeded with a cancelled shard"; fi
cd "$run"
results=results
[[ ! -e "$results/shards/NAT2副作用/2-of-3.tsv" && ! -e "$results/NAT2副作用.tsv" ]] ||
  fail "the cancelled shard left a table"
grep -q "CANCELLED" ".snakemake/slurm_logs/rule_shard/$slow_job.log" ||
  fail "the cancelled shard's SLURM log does not say so"
# 4 phenotypes of 3 shards: all but the cancelled one done, and the merges that did not need it,
# each job named by its phenotype and shard, in the partition the profile names.
[[ $(jobs_named '[^ ]+_[1-3]-of-3') -eq 11 && $(jobs_named '[^ ]+_merge') -eq 3 &&
   $(jobs_named 'NAT2副作用_3-of-3') -eq 1 ]] ||
  fail "the first run's jobs did not all go through SLURM as named: $(cat "$work/log/jobcomp.txt")"
kept="$(stat -c "%n %i %y" "$results"/shards/*/*.tsv)"

settings "$cli"
workflow || fail "the rerun failed or took more than $bound s: $(tail -n 20 "$work/log/snakemake.log")"
[[ $(jobs_named '[^ ]+_[1-3]-of-3') -eq 12 && $(jobs_named '[^ ]+_merge') -eq 4 ]] ||
  fail "the rerun did not submit exactly the cancelled shard and its merge"
[[ -s "$results/all_phenotypes.tsv" ]] || fail "the long table was not made"
[[ "$(stat -c "%n %i %y" "$results"/shards/*/*.tsv | grep -v /NAT2副作用/2-of-3.tsv)" == "$kept" ]] ||
  fail "the rerun redid finished shards"

status=0
mkdir unsharded
"$cli" batch --control examples/control.txt --phenotype all --vcf examples/nat2_patients.vcf \
  --out 'unsharded/{phenotype}.tsv' --reports 'unsharded/reports/{phenotype}' 2>/dev/null || status=$?
[[ $status -eq 3 ]] || fail "the unsharded batch exited $status, not 3 (rows with absent loci)"
for table in unsharded/*.tsv; do
  cmp "$table" "$results/${table#unsharded/}" || fail "$table differs from the workflow's"
done
[[ $(ls unsharded/*.tsv | wc -l) -eq 4 ]] || fail "the unsharded batch wrote $(ls unsharded)"
diff -r unsharded/reports "$results/reports" || fail "the workflow's reports differ from the batch's"

# Each setting that cannot run on this cluster fails, fast and for its own reason; the shipped
# ones pass the same checks. Profile breaks are made in a copy of the profile; one phenotype, 4
# shards. A controller ended by the bound leaves its lock: README.md says to --unlock.
node_cpus="$(sed -E 's/.* CPUs=([0-9]+).*/\1/' <<<"$node_line")"
no_break() { :; }
account_line() { printf '  - slurm_account=lab\n' >>"$work/broken/config.yaml"; }
no_status_limit() { sed -i '/^max-status-checks-per-second:/d' "$work/broken/config.yaml"; }
too_many_threads() { echo "threads_per_shard: $((node_cpus + 1))" >>"$run/settings.yaml"; }
breaks=(  # name|make it|what the run must say (a pattern of its log), or "timeout"
  "nothing broken|no_break|"
  "an account line|account_line|account"
  "no status-check limit|no_status_limit|timeout"
  "more threads per shard than a node has|too_many_threads|fit no SLURM node"
)
bound=120
printf '%-40s %s\n' "break" "caught"
for entry in "${breaks[@]}"; do
  IFS='|' read -r name make expected <<<"$entry"
  rm -rf "$work/broken" "$run/results"
  cp -r "$work/profile" "$work/broken"
  settings "$cli" 'phenotypes: [NAT2副作用]' 'shards: 4' 'reports: false'
  "$make"
  : >"$work/log/snakemake.log"
  start=$SECONDS
  status=0
  workflow "$work/broken" || status=$?
  timeout 20 scancel --user=root 2>/dev/null || true
  if [[ -z "$expected" ]]; then
    [[ $status -eq 0 ]] || fail "the shipped settings failed within $bound s: $(tail -n 20 "$work/log/snakemake.log")"
    printf '%-40s (runs, %d s)\n' "$name" $((SECONDS - start))
    continue
  fi
  if [[ "$expected" == timeout ]]; then
    # timeout's 124, or 137 when the controller outlived the grace after SIGTERM and was killed.
    [[ $status -eq 124 || $status -eq 137 ]] || fail "'$name' ended with $status, not after the bound"
    (cd "$work" && snakemake -s "$source_dir/workflow/Snakefile" --directory run-folder \
      --configfile run-folder/settings.yaml --unlock >/dev/null 2>&1) || fail "--unlock failed"
  else
    [[ $status -ne 0 ]] || fail "the break '$name' was not caught"
    grep -q "$expected" "$work/log/snakemake.log" ||
      fail "'$name' failed without saying so: $(tail -n 20 "$work/log/snakemake.log")"
  fi
  printf '%-40s yes, after %d s\n' "$name" $((SECONDS - start))
done
echo "on SLURM: the README's commands, every job named and in its partition, the cancelled shard alone redone, tables and reports equal the unsharded batch; every break caught"
