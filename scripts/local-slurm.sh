#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for trying the cluster scripts for
# real: munged, slurmctld and slurmd started by hand (no systemd needed), with
# every file they keep in one folder.
#
#   eval "$(scripts/local-slurm.sh start)"   # installs what is missing, starts, exports SLURM_CONF
#   scripts/local-slurm.sh status
#   scripts/local-slurm.sh stop              # safe to run twice
#
# FILAMORPH_SLURM_DIR chooses the folder (default /tmp/filamorph-slurm) and
# FILAMORPH_SLURM_PORT the controller's port (default 6817; the node daemon
# takes the next one). It runs as root, as do the daemons and the jobs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
dir=${FILAMORPH_SLURM_DIR:-/tmp/filamorph-slurm}
port=${FILAMORPH_SLURM_PORT:-6817}
daemons=(munged slurmctld slurmd)

fail() {
  echo "local-slurm: $*" >&2
  exit 1
}

# An ended daemon stays a zombie until the init process reaps it, which may take seconds.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) && [[ "$stat" != *") Z "* ]]
}

# The PID a daemon was started with, if that process still runs that daemon.
running_pid() {
  local file=$dir/started/$1 pid
  [ -f "$file" ] || return 1
  pid=$(<"$file")
  [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] && alive "$pid" && echo "$pid"
}

port_busy() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

write_config() {
  local host=$1 node
  # The node's layout as slurmd sees it, and a little less memory than it
  # reports: a node that claims more than it has is drained.
  node=$(slurmd -C | head -1)
  local memory
  memory=$(sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p' <<<"$node")
  local layout
  layout=$(grep -o '\(Boards\|SocketsPerBoard\|CoresPerSocket\|ThreadsPerCore\)=[0-9]*' <<<"$node" | tr '\n' ' ')
  cat >"$dir/slurm.conf" <<EOF
ClusterName=filamorph-local
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/jobs.log
SwitchType=switch/none
MpiDefault=none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
# Without it the tasks of an array start one scheduling pass (3 s) apart.
SchedulerParameters=batch_sched_delay=0
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 $layout RealMemory=$((memory * 9 / 10)) State=UNKNOWN
PartitionName=local Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
}

# Starts a daemon in the foreground mode of its own, in the background, and
# keeps the PID it was started with.
launch() {
  local name=$1
  shift
  setsid "$@" </dev/null >>"$dir/$name.out" 2>&1 &
  echo $! >"$dir/started/$name"
}

start() {
  [ "$(id -u)" -eq 0 ] || fail "the daemons run as root here: run as root"
  local name pid p
  for name in "${daemons[@]}"; do
    if pid=$(running_pid "$name"); then fail "$name already runs from $dir (PID $pid): stop it first"; fi
  done
  for p in "$port" $((port + 1)); do
    port_busy "$p" && fail "port $p is in use: set FILAMORPH_SLURM_PORT to a free pair"
  done
  "$here/install-deps.sh" slurm-wlm munge >&2

  # What an earlier cluster left; nothing else in the folder is touched.
  rm -rf "${dir:?}"/{state,spool,munge,started}
  rm -f "$dir"/{slurm.conf,munge.key,jobs.log,*.pid,*.log,*.out}
  mkdir -p "$dir"/{state,spool,munge,started}
  # munged refuses a key anyone else may read and a socket folder others may write.
  chmod 0755 "$dir" "$dir/munge"
  mungekey --create --keyfile="$dir/munge.key"
  chmod 0400 "$dir/munge.key"
  local host
  host=$(hostname -s)
  write_config "$host"
  export SLURM_CONF=$dir/slurm.conf

  # From here on a failure leaves nothing running.
  trap 'stop >/dev/null 2>&1' EXIT
  # munged wants every folder above its socket open to all, which a private
  # temporary folder is not; --force lets it run, and only root uses it.
  launch munged munged --foreground --force --key-file="$dir/munge.key" --socket="$dir/munge/munge.socket" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/munged.seed"
  wait_for "munged to open its socket" test -S "$dir/munge/munge.socket"
  launch slurmctld slurmctld -D -i
  launch slurmd slurmd -D -N "$host"
  wait_for "the node to become idle" node_idle
  trap - EXIT
  printf 'export SLURM_CONF=%q\nexport FILAMORPH_SLURM_DIR=%q\n' "$SLURM_CONF" "$dir"
}

node_idle() {
  [ "$(sinfo -h -o %T 2>/dev/null)" = idle ]
}

# Waits up to 30 s for a condition; on a time-out shows the daemons' logs.
wait_for() {
  local what=$1 name
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    for name in "${daemons[@]}"; do
      [ ! -f "$dir/started/$name" ] || running_pid "$name" >/dev/null || {
        tail -n 20 "$dir/$name.out" "$dir/$name.log" >&2 2>/dev/null || true
        fail "$name has ended"
      }
    done
    sleep 0.1
  done
  tail -n 20 "$dir"/*.out "$dir"/*.log >&2 2>/dev/null || true
  fail "timed out waiting for $what"
}

stop() {
  export SLURM_CONF=$dir/slurm.conf
  if running_pid slurmctld >/dev/null; then
    timeout 10 scancel --user=root 2>/dev/null || true
  fi
  local name pid
  for name in slurmd slurmctld munged; do
    pid=$(running_pid "$name") || continue
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    rm -f "$dir/started/$name"
    echo "stopped $name (PID $pid)"
  done
}

status() {
  local name pid state=0
  for name in "${daemons[@]}"; do
    if pid=$(running_pid "$name"); then
      echo "$name: running (PID $pid)"
    else
      echo "$name: stopped"
      state=3
    fi
  done
  [ "$state" -eq 0 ] && SLURM_CONF=$dir/slurm.conf sinfo
  return "$state"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *)
    echo "usage: $0 start|stop|status" >&2
    exit 64
    ;;
esac
