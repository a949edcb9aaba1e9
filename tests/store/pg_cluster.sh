#!/bin/bash
# A PostgreSQL cluster of the tests' own in a scratch folder: started before
# the store's tests (a ctest fixture) and stopped after them. It listens on a
# Unix socket in the folder only (no TCP), trusts the local socket (the folder
# is its owner's alone), and runs as the postgres user when the tests run as
# root, since PostgreSQL refuses to run as root.
#   pg_cluster.sh start DIR    (a fresh cluster; the tests connect with
#                               "host=DIR/s user=postgres dbname=postgres")
#   pg_cluster.sh stop DIR
# Fails loudly when the PostgreSQL server binaries are missing.
set -euo pipefail
action=$1
dir=$2

bindir=${ZELVORA_PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for candidate in /usr/lib/postgresql/*/bin; do
    [ -x "$candidate/pg_ctl" ] && [ -x "$candidate/initdb" ] && bindir=$candidate
  done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "pg_cluster.sh: no PostgreSQL server binaries (initdb, pg_ctl) in /usr/lib/postgresql/*/bin;" \
       "install the Debian package postgresql" >&2
  exit 1
fi

# Runs a PostgreSQL program as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null || true
  fi
}

case $action in
  start)
    stop
    rm -rf "$dir"
    mkdir -p "$dir/s"
    # The socket's path must fit in a sockaddr_un (107 bytes).
    if [ ${#dir} -gt 80 ]; then
      echo "pg_cluster.sh: $dir is too long a path for the cluster's socket" >&2
      exit 1
    fi
    chmod 700 "$dir"
    [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir"
    if ! as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust --no-sync -E UTF8 \
         --locale=C >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      exit 1
    fi
    if ! as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
         -o "-k $dir/s -c listen_addresses='' -c max_connections=100" start >/dev/null; then
      cat "$dir/server.log" >&2
      exit 1
    fi
    echo "PostgreSQL cluster at $dir/s"
    ;;
  stop)
    stop
    rm -rf "$dir"
    ;;
  *)
    echo "usage: pg_cluster.sh start|stop DIR" >&2
    exit 2
    ;;
esac
