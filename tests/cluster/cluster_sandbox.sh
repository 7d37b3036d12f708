#!/usr/bin/env bash
# Usage: cluster_sandbox.sh NUM_SERVERS TLS|PLAIN SECONDS OCTAVE_CODE
#
# Starts NUM_SERVERS cluster servers (pserver of Octave's parallel package), each in a network
# namespace of its own with a host name of its own, joined by a bridge in the client's namespace,
# and runs OCTAVE_CODE there as the client, killed after SECONDS. Nothing reaches any other
# network: every address lives in the namespaces made here. Everything made here is removed on
# exit, whatever happens. Exits 77 (skipped) with the reason when the machine cannot do this.
#
# With TLS, client and servers use the parallel package with TLS of the package prefix
# PARALLEL_TLS (make parallel-tls builds it; tools/build_parallel_tls.sh).
#
# The client's Octave finds, in its environment: CLUSTER_HOSTS (the servers' host names, by
# spaces), CLUSTER_NAMESPACES (their namespaces), CLUSTER_LINKS (the client's end of each server's
# link, whose counters show the bytes sent to that server), CLUSTER_PACKAGES (TLS: the list of the
# package prefix to load the parallel package from), CLUSTER_AUTH (TLS: the client's
# authentication file), CLUSTER_WRONG_AUTH (TLS: one of the same user with a wrong password).
#
# Optional, for the benchmarks: SERVER_ADDRESS_SPACE_KB limits the address space of every server
# process (ulimit -v: the server and the Octave it starts for each connection, and that one's
# forks), so that a server runs out of memory as a smaller machine would; SERVER_CPUS gives each
# server the processors it may use, one taskset list per server by spaces ("0-4 5-9 10-14"), which
# it then reports as its own.
set -uo pipefail

num_servers=$1 mode=$2 seconds=$3 octave_code=$4

skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
for tool in ip setpriv unshare timeout; do
    command -v $tool >/dev/null || skip "$tool is not installed"
done
server_binary=/usr/libexec/octave-pserver
packages=''
if [ "$mode" = TLS ]; then
    packages=${PARALLEL_TLS:-}/octave_packages
    [ -f "$packages" ] || skip "no parallel package with TLS at '${PARALLEL_TLS:-}' (make parallel-tls builds it)"
    server_binary=$(find "$PARALLEL_TLS" -path '*/bin/octave-pserver' | head -n 1)
fi
[ -x "$server_binary" ] || skip "octave-parallel's server ($server_binary) is not installed"
# What every Octave here runs first: the parallel package of the prefix, when one is given, comes
# before the system's.
use_packages=''
[ -n "$packages" ] && use_packages="pkg ('local_list', '$packages');"

id=lgc$$
client_ns=$id-c
work=$(mktemp -d /tmp/$id.XXXXXX)
chmod 755 "$work"
namespaces=() hosts=() links=()
for i in $(seq 1 "$num_servers"); do
    namespaces+=("$id-s$i") hosts+=("$id-node$i") links+=("$id-v$i")
done

cleanup() {
    for ns in "${namespaces[@]}" "$client_ns"; do
        if [ -e "/run/netns/$ns" ]; then
            pids=$(ip netns pids "$ns")
            [ -n "$pids" ] && kill -9 $pids 2>/dev/null
            ip netns del "$ns" 2>/dev/null
        fi
        rm -rf "/etc/netns/$ns"
    done
    for host in "${hosts[@]}"; do
        rm -f "/tmp/.octave-$host.pid" /tmp/octave_error-"$host"*
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

ip netns add "$client_ns" 2>"$work/netns.err" || skip "cannot make network namespaces: $(cat "$work/netns.err")"
ip -n "$client_ns" link set lo up
ip -n "$client_ns" link add br0 type bridge || skip "cannot make a bridge in a namespace"
ip -n "$client_ns" addr add 10.254.0.1/24 dev br0
ip -n "$client_ns" link set br0 up
# A send to a cut-off server gives up after seconds rather than the default quarter of an hour.
ip netns exec "$client_ns" sysctl -q -w net.ipv4.tcp_retries2=5

host_table="127.0.0.1 localhost
10.254.0.1 $id-client"
for i in $(seq 1 "$num_servers"); do
    ns=${namespaces[i-1]}
    ip netns add "$ns" || skip "cannot make network namespaces"
    ip link add "${links[i-1]}" netns "$client_ns" type veth peer name eth0 netns "$ns" \
        || skip "cannot make veth pairs between namespaces"
    ip -n "$client_ns" link set "${links[i-1]}" master br0 up
    ip -n "$ns" addr add "10.254.0.$((i + 1))/24" dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ns" link set lo up
    host_table+="
10.254.0.$((i + 1)) ${hosts[i-1]}"
done
# ip netns exec puts /etc/netns/NAME/hosts in place of /etc/hosts, so every namespace resolves the
# host names, as pconnect needs at the client and at every server.
for ns in "$client_ns" "${namespaces[@]}"; do
    mkdir -p "/etc/netns/$ns"
    echo "$host_table" > "/etc/netns/$ns/hosts"
done

# The servers refuse to run as root; they run as nobody, with a home of their own.
server_options="--octave-binary=$(command -v octave-cli)"
if [ "$mode" = TLS ]; then
    # Authentication data as a user makes it: parallel_generate_srp_data asks for the password and
    # writes server and client files under the package prefix, here one of each kind's own (as
    # root, the default prefix would be the system's). The servers share the right data; the
    # wrong data names the same user with another password.
    for kind in right wrong; do
        mkdir -p "$work/$kind"
        printf '%s horse\n%s horse\n' $kind $kind | timeout -s KILL 60 \
            octave-cli --no-gui --norc --quiet --no-history --eval \
            "$use_packages pkg load parallel; pkg ('prefix', '$work/$kind'); parallel_generate_srp_data ('lgc')" \
            >"$work/$kind-auth.log" 2>&1 || { echo "could not make authentication data:"; cat "$work/$kind-auth.log"; exit 1; }
    done
    auth=$work/right/parallel-srp-data/client/user_passwd
    wrong_auth=$work/wrong/parallel-srp-data/client/user_passwd
    [ -f "$auth" ] && [ -f "$wrong_auth" ] || { echo "no client authentication file at $auth"; exit 1; }
    chown -R nobody "$work/right"
    server_options+=" --auth-file=$work/right/parallel-srp-data/server/passwd"
else
    server_options+=" --no-auth"
    auth='' wrong_auth=''
fi
limits=''
[ -n "${SERVER_ADDRESS_SPACE_KB:-}" ] && limits="ulimit -v $SERVER_ADDRESS_SPACE_KB && "
cpu_lists=(${SERVER_CPUS:-})
for i in $(seq 1 "$num_servers"); do
    pinning=''
    [ -n "${cpu_lists[i-1]:-}" ] && pinning="taskset -c ${cpu_lists[i-1]}"
    home=$work/home$i
    mkdir -p "$home" && chown nobody "$home"
    # The server starts an Octave for every connection, which reads this first.
    echo "$use_packages" > "$home/.octaverc"
    ip netns exec "${namespaces[i-1]}" unshare --uts sh -c \
        "hostname ${hosts[i-1]} && $limits HOME=$home $pinning setpriv --reuid=nobody --regid=nogroup --clear-groups $server_binary $server_options" \
        >"$work/server$i.log" 2>&1 || { echo "server $i did not start:"; cat "$work/server$i.log"; exit 1; }
done
# Wait, for at most 5 seconds each, until every server listens.
for i in $(seq 1 "$num_servers"); do
    listening=no
    for _ in $(seq 1 50); do
        ip netns exec "${namespaces[i-1]}" ss -tln | grep -q ':12502 ' && { listening=yes; break; }
        sleep 0.1
    done
    [ $listening = yes ] || { echo "server $i does not listen:"; cat "$work/server$i.log"; exit 1; }
done

# The client starts in an empty folder: a server uses the client's folder when it exists there
# too, and must not find anything in it.
mkdir -p "$work/client" && cd "$work/client" || exit 1
CLUSTER_HOSTS="${hosts[*]}" CLUSTER_NAMESPACES="${namespaces[*]}" CLUSTER_LINKS="${links[*]}" \
CLUSTER_PACKAGES=$packages CLUSTER_AUTH=$auth CLUSTER_WRONG_AUTH=$wrong_auth \
    timeout -s KILL "$seconds" ip netns exec "$client_ns" \
    octave-cli --no-gui --norc --quiet --no-history --eval "$octave_code"
status=$?
[ $status -eq 137 ] && echo "the client was killed after $seconds seconds"
exit $status
