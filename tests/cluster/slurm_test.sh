#!/usr/bin/env bash
# A campaign on a real Slurm: starts a one-node cluster on this machine (munged with a fresh
# key, slurmctld and slurmd with a generated slurm.conf, everything in a temporary folder,
# ports on 127.0.0.1), plans a small campaign (three networks, all nine programs, two
# repeats), submits it as a job array, cancels one task, merges, resumes, and checks that
# every outcome, sum and work counter equals those of the same comparison run locally; a task
# cancelled while it runs must leave a result that says so. The same job list also runs
# through GNU parallel when it is installed.
#
#   bash tests/cluster/slurm_test.sh [BUILD]     # BUILD: the build folder (default: build)
#
# Needs root (the daemons run as root) and Debian's munge, slurmctld, slurmd and
# slurm-client. Exit status: 0 passed, 1 failed, 77 skipped (the cluster cannot start here).
# The daemons are stopped by their process ids on every way out.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || {
    echo "slurm_test: no build folder ${1:-$root/build}; build the default preset first" >&2
    exit 1
}
compare=$build/apsp-compare
gen=$build/apsp-gen

skip() {
    echo "slurm_test: SKIPPED: $*"
    exit 77
}
fail() {
    echo "slurm_test: FAILED: $*" >&2
    exit 1
}

if [ ! -x "$compare" ] || [ ! -x "$gen" ]; then
    fail "apsp-compare or apsp-gen missing in $build"
fi
[ "$(id -u)" = 0 ] || skip "the daemons need root"
for tool in munged slurmctld slurmd sbatch squeue scancel sinfo; do
    command -v "$tool" >/dev/null ||
        skip "$tool is not installed (Debian: apt-get install munge slurmctld slurmd slurm-client)"
done

# Nothing of a surrounding Slurm job or cluster may leak into this one.
while read -r name; do unset "$name"; done < <(env | sed -n 's/^\(SLURM_[A-Za-z0-9_]*\)=.*/\1/p')

tmp=$(mktemp -d /tmp/apsp-slurm-XXXXXX)
chmod 755 "$tmp"  # the munge socket lies in it
mkdir -p "$tmp/state" "$tmp/spool" "$tmp/log" "$tmp/work"
export SLURM_CONF=$tmp/slurm.conf

munged_pid=""
slurmctld_pid=""
slurmd_pid=""

stop_pid() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

cleanup() {
    local status=$?
    if [ -n "$slurmctld_pid" ] && kill -0 "$slurmctld_pid" 2>/dev/null; then
        # Jobs first, so that no task outlives its daemons.
        scancel --quiet --user=root 2>/dev/null
        for _ in $(seq 30); do
            [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
            sleep 0.5
        done
    fi
    stop_pid "$slurmd_pid"
    stop_pid "$slurmctld_pid"
    stop_pid "$munged_pid"
    if [ "$status" != 0 ] && [ "$status" != 77 ]; then
        for log in "$tmp"/log/*.log; do
            [ -f "$log" ] && { echo "--- last lines of $(basename "$log")"; tail -n 15 "$log"; }
        done >&2
    fi
    rm -rf "$tmp"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

free_port() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        # Free when nothing accepts a connection on it.
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && [ "$port" != "${1:-}" ]; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# ---- the cluster ---------------------------------------------------------------------------
dd if=/dev/urandom of="$tmp/munge.key" bs=1024 count=1 status=none
chmod 400 "$tmp/munge.key"
munged --foreground --force --socket="$tmp/munge.socket" --key-file="$tmp/munge.key" \
    --pid-file="$tmp/munged.pid" --seed-file="$tmp/munged.seed" \
    --log-file="$tmp/log/munged.log" </dev/null >>"$tmp/log/munged.log" 2>&1 &
munged_pid=$!

host=$(hostname -s)
ctld_port=$(free_port) || skip "no free port found"
slurmd_port=$(free_port "$ctld_port") || skip "no free port found"
# The node as slurmd sees it, named as slurmd names itself, with the memory left out (it is
# not scheduled).
node=$(slurmd -C 2>/dev/null | head -n 1 | sed "s/^NodeName=[^ ]*/NodeName=$host/; s/ RealMemory=[0-9]*//")
case "$node" in
NodeName=*) ;;
*) skip "slurmd -C does not describe this machine" ;;
esac
touch "$tmp/plugstack.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=apsptest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge.socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
PlugStackConfig=$tmp/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
SchedulerParameters=sched_interval=1
ReturnToService=2
KillWait=5
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF

for _ in $(seq 50); do
    [ -S "$tmp/munge.socket" ] && break
    kill -0 "$munged_pid" 2>/dev/null || break
    sleep 0.1
done
[ -S "$tmp/munge.socket" ] || { tail -n 5 "$tmp/log/munged.log"; skip "munged does not start"; }

slurmctld -D -i -f "$SLURM_CONF" </dev/null >>"$tmp/log/slurmctld.log" 2>&1 &
slurmctld_pid=$!
slurmd -D -f "$SLURM_CONF" </dev/null >>"$tmp/log/slurmd.log" 2>&1 &
slurmd_pid=$!
state=""
for _ in $(seq 60); do
    state=$(sinfo -h -n "$host" -o %T 2>/dev/null)
    [ "$state" = idle ] && break
    kill -0 "$slurmctld_pid" 2>/dev/null || break
    kill -0 "$slurmd_pid" 2>/dev/null || break
    sleep 0.5
done
if [ "$state" != idle ]; then
    tail -n 5 "$tmp/log/slurmctld.log" "$tmp/log/slurmd.log"
    skip "the one-node cluster does not come up (node state '${state:-none}')"
fi
echo "slurm_test: one-node cluster up on 127.0.0.1:$ctld_port"

# ---- the campaign --------------------------------------------------------------------------
cd "$tmp/work" || fail "no work folder"
"$gen" random --nodes 40 --arcs 160 --connected --max-weight 100 --seed 5 -o random40.gr ||
    fail "apsp-gen failed"
networks=("$root/inputs/chain4.gr" "$root/inputs/fw3.gr" "$tmp/work/random40.gr")
options=(-i 2 -r 2)

# Only the sums, outcomes and counters, not the times: every CSV column but seconds,
# seconds_per_iteration, child_seconds, wall_seconds and the median with its interval.
counts() {
    awk -F, '{ $10 = ""; $11 = ""; for (i = 13; i <= 17; ++i) $i = ""; print }' "$1"
}

"$compare" -q "${options[@]}" --csv local.csv "${networks[@]}" >local.txt
local_status=$?
[ "$(wc -l <local.csv)" -eq $((1 + 3 * 9 * 2)) ] || fail "the local run has not every run in local.csv"

"$compare" plan "${options[@]}" -o jobs.jsonl "${networks[@]}" || fail "plan failed"
jobs=$(wc -l <jobs.jsonl)
[ "$jobs" -eq 54 ] || fail "plan wrote $jobs jobs, not 54"
last=$((jobs - 1))

"$compare" submit jobs.jsonl --results results >submit.txt || fail "submit failed: $(cat submit.txt)"
array=$(sed -n 's/^Submitted job array \([0-9]*\):.*/\1/p' submit.txt)
[ -n "$array" ] || fail "submit printed no job id: $(cat submit.txt)"
# Two cores and 54 tasks: the last task is still pending now.
scancel "${array}_$last" || fail "scancel ${array}_$last failed"
for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$array" -o %i 2>/dev/null)" ] && break
    sleep 1
done
[ -z "$(squeue -h -j "$array" -o %i 2>/dev/null)" ] || fail "the array did not end in 10 minutes"

"$compare" merge results >merged.txt
merged_status=$?
[ "$merged_status" = 1 ] || fail "merge with a cancelled task exits with $merged_status, not 1"
grep -q "^$((jobs - 1)) of $jobs jobs have a result; 1 missing" merged.txt ||
    fail "merge does not count the cancelled task as missing: $(tail -n 3 merged.txt)"
grep -E -q "(missing|cancelled): .*job $last\b" merged.txt ||
    fail "the cancelled task's row does not say so: $(grep -n job merged.txt)"
[ "$("$compare" pending jobs.jsonl --results results)" = "$last" ] ||
    fail "pending does not name job $last alone"

"$compare" submit jobs.jsonl --results results --resume --wait --csv cluster.csv >resumed.txt
resumed_status=$?
grep -q "^Submitted job array [0-9]*: 1 tasks, jobs $last," resumed.txt ||
    fail "--resume did not submit job $last alone: $(head -n 1 resumed.txt)"
grep -q "^$jobs of $jobs jobs have a result\.$" resumed.txt ||
    fail "after --resume not every job has a result: $(tail -n 3 resumed.txt)"
[ "$resumed_status" = "$local_status" ] ||
    fail "submit --wait exits with $resumed_status, the local run with $local_status"
diff <(counts local.csv) <(counts cluster.csv) >&2 ||
    fail "the cluster's sums or counters differ from the local run's"
echo "slurm_test: the cluster's $jobs jobs match the local run"

# A task cancelled while its program runs leaves a result that says so. The stand-in program
# marks that it started and then waits to be stopped.
mkdir slow-programs
# shellcheck disable=SC2016  # $0 belongs to the stand-in program
printf '#!/bin/sh\ntouch "$(dirname "$0")/started"\nexec sleep 300\n' >slow-programs/bf
chmod +x slow-programs/bf
"$compare" plan -p bf -o slow.jsonl "$root/inputs/chain4.gr" 2>/dev/null || fail "plan failed"
"$compare" submit slow.jsonl --results slow --bin-dir slow-programs >slow.txt ||
    fail "submit failed: $(cat slow.txt)"
slow_array=$(sed -n 's/^Submitted job array \([0-9]*\):.*/\1/p' slow.txt)
for _ in $(seq 300); do
    [ -f slow-programs/started ] && break
    sleep 0.2
done
[ -f slow-programs/started ] || fail "the slow task did not start in a minute"
scancel "$slow_array" || fail "scancel $slow_array failed"
for _ in $(seq 120); do
    [ -z "$(squeue -h -j "$slow_array" -o %i 2>/dev/null)" ] && break
    sleep 0.5
done
"$compare" merge slow >slow-merged.txt
[ $? = 1 ] || fail "merge of a cancelled campaign does not exit with 1"
grep -q "cancelled: stopped by a signal" slow-merged.txt ||
    fail "the cancelled running task does not show as cancelled: $(cat slow-merged.txt)"
[ "$("$compare" pending slow.jsonl --results slow)" = 0 ] ||
    fail "pending does not name the cancelled job"
echo "slurm_test: a task cancelled while running shows as cancelled"

if command -v parallel >/dev/null; then
    # The same job list without Slurm: GNU parallel runs one job per slot.
    seq 0 "$last" | parallel --will-cite -j 2 \
        "$compare" run-job jobs.jsonl --index {} --results by-parallel -q
    "$compare" merge by-parallel --csv parallel.csv >/dev/null
    diff <(counts local.csv) <(counts parallel.csv) >&2 ||
        fail "GNU parallel's sums or counters differ from the local run's"
    echo "slurm_test: GNU parallel's $jobs jobs match the local run"
fi
echo "slurm_test: passed"
