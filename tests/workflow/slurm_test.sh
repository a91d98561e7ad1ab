#!/usr/bin/env bash
# The workflow on a real one-node SLURM cluster started here: munged, slurmctld and slurmd as
# daemons with a configuration, state and logs under a temporary folder (no accounting, plugins
# that need neither cgroups nor systemd), the node's CPUs and memory as slurmd finds them.
# The examples run with the shipped configuration and profile (only the partition given on the
# command line, USER unset); one shard job is cancelled while it runs. Checks: every job went
# through sbatch (the controller's job completion log), the cancelled shard's message is in its
# SLURM log, the rerun submits only that shard, its merge and the long table, and every table
# equals the unsharded batch byte for byte. Every daemon started is stopped, by its PID.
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
PartitionName=$partition Nodes=$node Default=NO MaxTime=INFINITE State=UP
CONF
slurmctld -D -i >>"$work/log/slurmctld.log" 2>&1 &
daemons+=($!)
wait_for 30 scontrol ping || fail "slurmctld did not start"
slurmd -D >>"$work/log/slurmd.log" 2>&1 &
daemons+=($!)
node_idle() { [[ "$(sinfo -h -n "$node" -o %T)" == idle ]]; }
wait_for 60 node_idle || fail "the node did not come up: $(sinfo -N 2>&1)"

# The examples in a run folder, as from the repository's root.
run="$work/run-folder"
mkdir -p "$run"
cp -r "$source_dir/examples" "$run/examples"
cd "$run"
# The program, except that shard 2 of NAT2副作用 tells its job ID and waits to be cancelled.
cat >slow-cli <<SLOW
#!/usr/bin/env bash
if [[ " \$* " == *" --phenotype NAT2副作用 "*" --shard 2/3 "* ]]; then
  echo "\$SLURM_JOB_ID" >"$work/slow-job"
  sleep 600
fi
exec "$cli" "\$@"
SLOW
chmod +x slow-cli

workflow() {  # workflow PROGRAM: the shipped settings and profile, a partition of this cluster
  env -u USER timeout -k 30 900 snakemake -s "$source_dir/workflow/Snakefile" \
    --configfile "$source_dir/workflow/examples.yaml" --profile "$source_dir/workflow/profiles/slurm" \
    --default-resources slurm_partition="$partition" --config velmora_cli="$1" >>"$work/log/snakemake.log" 2>&1
}
completed() {  # completed RULE: the controller's count of finished jobs of that rule
  grep -c "Name=snakejob_$1_[0-9]* JobState=COMPLETED" "$work/log/jobcomp.txt" || true
}

workflow ./slow-cli &
first=$!
slow_started() { [[ -s "$work/slow-job" ]] || ! kill -0 "$first"; }
wait_for 300 slow_started && [[ -s "$work/slow-job" ]] ||
  fail "shard 2 of NAT2副作用 did not start: $(tail -n 20 "$work/log/snakemake.log")"
slow_job="$(cat "$work/slow-job")"
scancel "$slow_job"
if wait "$first"; then fail "the workflow succeeded with a cancelled shard"; fi
results=build/workflow-examples
[[ ! -e "$results/shards/NAT2副作用/2-of-3.tsv" && ! -e "$results/NAT2副作用.tsv" ]] ||
  fail "the cancelled shard left a table"
grep -q "CANCELLED" ".snakemake/slurm_logs/rule_shard/$slow_job.log" ||
  fail "the cancelled shard's SLURM log does not say so"
# 4 phenotypes of 3 shards: all but the cancelled one done, and the merges that did not need it.
[[ $(completed shard) -eq 11 && $(completed merge) -eq 3 && $(completed combine) -eq 0 ]] ||
  fail "the first run's jobs did not all go through SLURM: $(cat "$work/log/jobcomp.txt")"
kept="$(stat -c "%n %i %y" "$results"/shards/*/*.tsv)"

workflow "$cli" || fail "the rerun failed"
[[ $(completed shard) -eq 12 && $(completed merge) -eq 4 && $(completed combine) -eq 1 ]] ||
  fail "the rerun did not submit exactly the cancelled shard, its merge and the long table"
[[ "$(stat -c "%n %i %y" "$results"/shards/*/*.tsv | grep -v /NAT2副作用/2-of-3.tsv)" == "$kept" ]] ||
  fail "the rerun redid finished shards"

status=0
mkdir unsharded
"$cli" batch --control examples/control.txt --phenotype all --vcf examples/nat2_patients.vcf \
  --out 'unsharded/{phenotype}.tsv' 2>/dev/null || status=$?
[[ $status -eq 3 ]] || fail "the unsharded batch exited $status, not 3 (rows with absent loci)"
[[ $(ls unsharded | wc -l) -eq 4 ]] || fail "the unsharded batch wrote $(ls unsharded)"
for table in unsharded/*.tsv; do
  cmp "$table" "$results/${table#unsharded/}" || fail "$table differs from the workflow's"
done
echo "on SLURM: every job through sbatch, the cancelled shard alone redone, tables equal the unsharded batch"
