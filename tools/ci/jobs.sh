# Shared by ./test and ./play: how many build and test jobs run at once.
# ZELVORA_JOBS sets it (a whole number from 1 to 4096), for smaller or busier
# machines; unset or empty, it is the number of cores.

# zelvora_jobs: prints the job count, or says what is wrong with ZELVORA_JOBS
# and fails.
zelvora_jobs() {
  local jobs=${ZELVORA_JOBS:-}
  if [[ -z $jobs ]]; then
    nproc
    return 0
  fi
  if [[ ! $jobs =~ ^[1-9][0-9]{0,3}$ ]] || ((jobs > 4096)); then
    echo "ZELVORA_JOBS='$jobs' is not a whole number of jobs from 1 to 4096" >&2
    return 1
  fi
  echo "$jobs"
}
