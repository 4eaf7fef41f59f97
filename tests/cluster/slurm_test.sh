#!/usr/bin/env bash
# Campaigns on a real Slurm: starts a two-node cluster on this machine (munged with a fresh key,
# slurmctld and two slurmd named n1 and n2 with a generated slurm.conf, everything in a
# temporary folder, ports on 127.0.0.1), and runs on it:
#  - a campaign of one job per program (three networks, all nine programs, two repeats) as a
#    job array, one task cancelled, merged, resumed;
#  - a campaign of block jobs (every program on one network per job), which must run on both
#    nodes and record each sample's node;
#  - a campaign of block jobs during which n2's slurmd is killed: resumed, it completes with
#    every job once;
# and checks that every outcome, sum and work counter equals those of the same comparison run
# locally; a task cancelled while it runs must leave a result that says so. The same job list
# also runs through GNU parallel when it is installed.
#
#   bash tests/cluster/slurm_test.sh [BUILD]     # BUILD: the build folder (default: build)
#
# Needs root (the daemons run as root) and Debian's munge, slurmctld, slurmd and
# slurm-client. Exit status: 0 passed, 1 failed, 77 skipped (the cluster cannot start here).
# The daemons, and any process left working in the temporary folder, are stopped by their
# process ids on every way out.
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
slurmd_pids=()
nodes=(n1 n2)
lost_submit=""  # a submit --wait in the background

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

# The processes whose working folder lies in the temporary folder (a lost node's task steps).
stray_pids() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" != $$ ] || continue
        case "$(readlink "$dir/cwd" 2>/dev/null)" in
        "$tmp" | "$tmp"/*) echo "$pid" ;;
        esac
    done
}

cleanup() {
    local status=$?
    cd / || true
    stop_pid "$lost_submit"
    if [ -n "$slurmctld_pid" ] && kill -0 "$slurmctld_pid" 2>/dev/null; then
        # Jobs first, so that no task outlives its daemons.
        scancel --quiet --user=root 2>/dev/null
        for _ in $(seq 30); do
            [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
            sleep 0.5
        done
    fi
    for pid in "${slurmd_pids[@]}"; do
        stop_pid "$pid"
    done
    stop_pid "$slurmctld_pid"
    stop_pid "$munged_pid"
    # A task's step outlives a killed slurmd: whatever still works in the folder ends too.
    for pid in $(stray_pids); do
        kill -KILL "$pid" 2>/dev/null
    done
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
n1_port=$(free_port "$ctld_port") || skip "no free port found"
n2_port=$(free_port "$n1_port") || skip "no free port found"
[ "$n2_port" != "$ctld_port" ] || skip "no free port found"
# Each node as slurmd sees this machine, without its name and memory (not scheduled).
hardware=$(slurmd -C 2>/dev/null | head -n 1 | sed "s/^NodeName=[^ ]* *//; s/ RealMemory=[0-9]*//")
case "$hardware" in
CPUs=*) ;;
*) skip "slurmd -C does not describe this machine" ;;
esac
mkdir -p "$tmp/spool/n1" "$tmp/spool/n2"
touch "$tmp/plugstack.conf"
# Two nodes on one host: each slurmd has its name, port, spool folder and pid file. A node
# that stops answering is declared down after SlurmdTimeout seconds (its tasks then requeue).
cat >"$SLURM_CONF" <<EOF
ClusterName=apsptest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge.socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool/%n
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd-%n.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd-%n.log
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
SlurmdTimeout=10
KillWait=5
NodeName=n1 NodeHostname=$host NodeAddr=127.0.0.1 Port=$n1_port $hardware State=UNKNOWN
NodeName=n2 NodeHostname=$host NodeAddr=127.0.0.1 Port=$n2_port $hardware State=UNKNOWN
PartitionName=test Nodes=n1,n2 Default=YES MaxTime=INFINITE State=UP
EOF

for _ in $(seq 50); do
    [ -S "$tmp/munge.socket" ] && break
    kill -0 "$munged_pid" 2>/dev/null || break
    sleep 0.1
done
[ -S "$tmp/munge.socket" ] || { tail -n 5 "$tmp/log/munged.log"; skip "munged does not start"; }

slurmctld -D -i -f "$SLURM_CONF" </dev/null >>"$tmp/log/slurmctld.log" 2>&1 &
slurmctld_pid=$!
for name in "${nodes[@]}"; do
    slurmd -D -N "$name" -f "$SLURM_CONF" </dev/null >>"$tmp/log/slurmd-$name.log" 2>&1 &
    slurmd_pids+=($!)
done
states=""
for _ in $(seq 60); do
    states=$(sinfo -h -N -o '%N=%T' 2>/dev/null | sort -u | tr '\n' ' ')
    [ "$states" = "n1=idle n2=idle " ] && break
    kill -0 "$slurmctld_pid" 2>/dev/null || break
    sleep 0.5
done
if [ "$states" != "n1=idle n2=idle " ]; then
    tail -n 5 "$tmp"/log/slurm*.log
    skip "the two-node cluster does not come up (nodes: ${states:-none})"
fi
echo "slurm_test: two-node cluster (n1, n2) up on 127.0.0.1:$ctld_port"

# ---- the campaign --------------------------------------------------------------------------
cd "$tmp/work" || fail "no work folder"
"$gen" random --nodes 40 --arcs 160 --connected --max-weight 100 --seed 5 -o random40.gr ||
    fail "apsp-gen failed"
networks=("$root/inputs/chain4.gr" "$root/inputs/fw3.gr" "$tmp/work/random40.gr")
options=(-i 2 -r 2)

# Only the sums, outcomes and counters, not the times: every CSV column but seconds,
# seconds_per_iteration, child_seconds, wall_seconds, the peak memory and the median with its
# interval.
# A campaign's last column, the node of each sample, is left out.
counts() {
    awk -F, 'NR == 1 { last = $NF == "node" ? NF - 1 : NF }
        { $10 = ""; $11 = ""; for (i = 13; i <= 18; ++i) $i = ""
          line = $1; for (i = 2; i <= last; ++i) line = line " " $i; print line }' "$1"
}

"$compare" -q "${options[@]}" --csv local.csv "${networks[@]}" >local.txt
local_status=$?
[ "$(wc -l <local.csv)" -eq $((1 + 3 * 9 * 2)) ] || fail "the local run has not every run in local.csv"

"$compare" plan "${options[@]}" --cut program -o jobs.jsonl "${networks[@]}" || fail "plan failed"
jobs=$(wc -l <jobs.jsonl)
[ "$jobs" -eq 54 ] || fail "plan wrote $jobs jobs, not 54"
last=$((jobs - 1))

"$compare" submit jobs.jsonl --results results >submit.txt || fail "submit failed: $(cat submit.txt)"
array=$(sed -n 's/^Submitted job array \([0-9]*\):.*/\1/p' submit.txt)
[ -n "$array" ] || fail "submit printed no job id: $(cat submit.txt)"
# Four slots and 54 tasks: the last task is still pending now.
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

# ---- block jobs across both nodes ----------------------------------------------------------
# A job per network and round: every program on one node, interleaved as a local run does.
"$compare" plan "${options[@]}" --cut block -o blocks.jsonl "${networks[@]}" ||
    fail "plan --cut block failed"
[ "$(wc -l <blocks.jsonl)" -eq 6 ] || fail "plan --cut block wrote $(wc -l <blocks.jsonl) jobs, not 6"
"$compare" submit blocks.jsonl --results blocks --wait --csv blocks.csv >blocks.txt
blocks_status=$?
[ "$blocks_status" = "$local_status" ] ||
    fail "the block campaign exits with $blocks_status, the local run with $local_status"
grep -q "^6 of 6 jobs have a result\.$" blocks.txt ||
    fail "not every block job has a result: $(tail -n 4 blocks.txt)"
diff <(counts local.csv) <(counts blocks.csv) >&2 ||
    fail "the block campaign's sums or counters differ from the local run's"
# Every sample names its node, and both nodes took some.
ran_on=$(awk -F, 'NR == 1 { if ($NF != "node") exit 1; next } $6 == "ok" { print $NF }' blocks.csv |
    sort | uniq -c | awk '{ print $2 }' | tr '\n' ' ')
[ "$ran_on" = "n1 n2 " ] || fail "the block jobs' samples name the nodes '$ran_on', not n1 and n2"
grep -q "^Nodes: n1 ([0-9]* jobs*.*; n2 ([0-9]* jobs*" blocks.txt ||
    fail "merge does not list the nodes: $(tail -n 4 blocks.txt)"
for result in blocks/job-*.json; do
    grep -q '"name": "n[12]"' "$result" || fail "$result does not name its node"
    grep -q '"slurm_array_job_id": "[0-9][0-9]*"' "$result" || fail "$result has no array id"
done
echo "slurm_test: the block campaign ran on n1 and n2 and matches the local run"

# ---- a node lost in the middle of a campaign -----------------------------------------------
# Programs that wait half a second before each run keep the block jobs running for a while;
# their sums and counters are the real programs'.
mkdir waiting-programs
for program in spheap bf pape pape_batch spdial spdial_trace fwa fwa_batch fwg; do
    printf '#!/bin/sh\nsleep 0.5\nexec %s "$@"\n' "'$build/$program'" >"waiting-programs/$program"
    chmod +x "waiting-programs/$program"
done
# submit --wait in the background: it must end once every job has a result, though a task
# that ran on n2 stays completing there until n2 is declared down.
"$compare" submit blocks.jsonl --results lost --bin-dir waiting-programs --wait >lost.txt 2>&1 &
lost_submit=$!
for _ in $(seq 150); do
    squeue -h -t RUNNING -o %N 2>/dev/null | grep -q n2 && break
    sleep 0.2
done
squeue -h -t RUNNING -o %N 2>/dev/null | grep -q n2 || fail "no task of the campaign ran on n2"
sleep 2
stop_pid "${slurmd_pids[1]}"  # n2 is lost: its slurmd is gone
echo "slurm_test: n2's slurmd killed while a block job ran on it"
for _ in $(seq 240); do
    kill -0 "$lost_submit" 2>/dev/null || break
    sleep 1
done
kill -0 "$lost_submit" 2>/dev/null && fail "submit --wait still waits 4 minutes after n2 was lost"
wait "$lost_submit"
grep -q "^Submitted job array [0-9]*: 6 tasks" lost.txt || fail "submit failed: $(cat lost.txt)"
sed -n 's/^\(every job has a result;.*\)/slurm_test: submit --wait: \1/p' lost.txt
# Whatever did not finish runs again on n1.
"$compare" submit blocks.jsonl --results lost --bin-dir waiting-programs --resume --wait \
    --csv lost.csv >lost-resumed.txt
lost_status=$?
[ "$lost_status" = "$local_status" ] ||
    fail "the campaign with a lost node exits with $lost_status, the local run with $local_status: $(tail -n 5 lost-resumed.txt)"
grep -q "^6 of 6 jobs have a result\.$" lost-resumed.txt ||
    fail "after the lost node not every job has a result: $(tail -n 4 lost-resumed.txt)"
# Every job once: six results, and every cell two samples, as planned.
[ "$(find lost -name 'job-*.json' | wc -l)" = 6 ] || fail "the lost-node campaign left $(ls lost)"
[ -z "$(find lost -name '.job-*')" ] || fail "a half-written result is left: $(ls -a lost)"
diff <(counts local.csv) <(counts lost.csv) >&2 ||
    fail "the lost-node campaign's sums or counters differ from the local run's"
echo "slurm_test: the campaign survived the lost node: every job once, as the local run"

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
