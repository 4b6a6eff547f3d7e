#!/usr/bin/env bash
# The Slurm script on a real one-node cluster (scripts/local-slurm.sh): the
# four test photographs in two array tasks, then the report job that depends
# on them, give the CSV and report of one eval over the same photographs,
# times aside. Also: a second start is refused, and stop leaves no daemon.
# Needs root (it installs and runs the daemons); FILAMORPH_SKIP_CLUSTER=1
# passes it where it cannot run.
# Usage: slurm_cluster_test.sh FILAMORPH_PROGRAM SOURCE_DIR
set -euo pipefail
program=$(realpath -- "$1")
source=$(realpath -- "$2")
cluster=$source/scripts/local-slurm.sh

fail() {
  echo "slurm cluster test: $*" >&2
  exit 1
}

if [ "${FILAMORPH_SKIP_CLUSTER:-0}" = 1 ]; then
  echo "slurm cluster test not run: FILAMORPH_SKIP_CLUSTER=1"
  exit 0
fi
[ "$(id -u)" -eq 0 ] ||
  fail "needs root to install slurm-wlm and munge and run their daemons (FILAMORPH_SKIP_CLUSTER=1 passes it here)"

images=("$source"/tests/data/images/a_{camera_256x256_8gray,coffee_130x128_24,astronaut_512x512_24,rocket_639x427_24}.bmp)
for image in "${images[@]}"; do [ -f "$image" ] || fail "missing test photograph $image"; done
# The converged fill-in alone: the sweeps take far longer and test nothing more of the scheduling.
options=(--keep 32 --solver converged)

work=$(mktemp -d)
export FILAMORPH_SLURM_DIR=$work/cluster
# Not Slurm's usual ports, so that a cluster of the developer's own is not in the way.
export FILAMORPH_SLURM_PORT=16817
trap '"$cluster" stop >/dev/null || true; rm -rf "$work"' EXIT
environment=$("$cluster" start) || fail "the cluster did not start"
eval "$environment"

# A second cluster is refused, over this one's folder or on its ports.
"$cluster" start >/dev/null 2>"$work/again.err" && fail "a second start over a running cluster succeeded"
grep -q "already runs" "$work/again.err" || fail "a second start failed for another reason: $(<"$work/again.err")"
FILAMORPH_SLURM_DIR=$work/other "$cluster" start >/dev/null 2>"$work/busy.err" &&
  fail "a start on the ports of a running cluster succeeded"
grep -q "port $FILAMORPH_SLURM_PORT is in use" "$work/busy.err" || fail "a start on busy ports failed for another reason: $(<"$work/busy.err")"

submitted=$(FILAMORPH=$program "$source/scripts/slurm-eval.sh" 2 "$work/results" "${images[@]}" -- "${options[@]}")
[[ "$submitted" =~ ^array\ job\ ([0-9]+)\ .*report\ job\ ([0-9]+): ]] || fail "unexpected submission output: $submitted"
array=${BASH_REMATCH[1]}
report=${BASH_REMATCH[2]}

# The cluster writes a line per ended job; the report job ends last. The bound
# only keeps a stuck cluster from hanging the suite.
jobs=$FILAMORPH_SLURM_DIR/jobs.log
for _ in $(seq 3000); do
  grep -q "^JobId=$report " "$jobs" 2>/dev/null && break
  sleep 0.1
done
show_logs() { cat "$work"/results/logs/* "$jobs" >&2 2>/dev/null || true; }
grep -q "^JobId=$report .*JobState=COMPLETED" "$jobs" || { show_logs; fail "the report job did not complete"; }
tasks=$(grep -c "JobState=COMPLETED .*ArrayJobId=$array ArrayTaskId=[01] .* ExitCode=0:0" "$jobs" || true)
[ "$tasks" -eq 2 ] || { show_logs; fail "expected two array tasks completed with status 0, found $tasks"; }
# Times are to the second: the report may start in the second the last task ended.
last_end=$(grep "ArrayJobId=$array " "$jobs" | grep -o 'EndTime=[^ ]*' | cut -d= -f2 | sort | tail -1)
report_start=$(grep "^JobId=$report " "$jobs" | grep -o 'StartTime=[^ ]*' | cut -d= -f2)
[[ ! "$report_start" < "$last_end" ]] || fail "the report job started at $report_start, before the array ended at $last_end"

"$program" eval -q "${options[@]}" --csv "$work/single.csv" --report "$work/single" "${images[@]}" >/dev/null
without_times() { cut -d, -f1-16,24-26,28- "$1"; }
diff <(without_times "$work/single.csv") <(without_times "$work/results/results.csv") >&2 ||
  fail "the merged CSV differs from one eval"
# The summary table's two time cells: the total after the JPEG columns and the converged solve's.
report_without_times() {
  sed -E 's#(<td class="jpeg">[^<]*</td>)<td>[0-9.]+</td>#\1<td></td>#g; s#<td>[0-9.]+</td></tr>#<td></td></tr>#g' "$1"
}
cmp -s <(report_without_times "$work/single/report.html") <(report_without_times "$work/results/report/report.html") ||
  fail "the merged report differs from one eval"

daemons=$(cat "$FILAMORPH_SLURM_DIR"/started/*)
"$cluster" stop >/dev/null
"$cluster" stop >/dev/null || fail "a second stop failed"
for pid in $daemons; do
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
  [[ "$stat" == *") Z "* ]] || fail "daemon $pid still runs after stop"
done
echo "two array tasks and the report job on a local Slurm cluster equal one eval"
