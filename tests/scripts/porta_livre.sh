# Sourced by the script tests: sets `porta` to a free port of 127.0.0.1
# (drawn among 20000-39999), or ends the test when none answers free.
porta=""
for _ in $(seq 1 50); do
  p=$((20000 + RANDOM % 20000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then porta=$p; break; fi
done
[[ -n $porta ]] || { echo "nenhuma porta livre"; exit 1; }
