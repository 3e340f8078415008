#!/usr/bin/env bash
# Peak memory of a command-line comparison whose left side is a 50 MB file fetched over
# each protocol (HTTP, HTTPS with the peer's CA from SSL_CERT_FILE, a gzip-encoded HTTP
# body, SFTP, FTP, and S3 when the s3rver peer is installed), against the same comparison of two local files. The right side is a
# local copy of the same bytes; random bytes, so the comparison itself streams and the
# fetch is what the peak shows. Usage: bench/remote_fetch_memory.sh [build-folder]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
work="$(mktemp -d /tmp/quorvane_memory_bench.XXXXXX)"
cleanup() {
    for peer in nginx sshd ftp s3; do
        [ -d "$work/$peer" ] && "$ROOT/scripts/peers.d/$peer" stop "$work/$peer" || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
for peer in nginx sshd ftp; do
    "$ROOT/scripts/peers.d/$peer" start "$work/$peer" >>"$work/env"
done
"$ROOT/scripts/peers.d/s3" start "$work/s3" >>"$work/env" || true
set -a
. "$work/env"
set +a

size=50000000
head -c "$size" /dev/urandom >"$work/file.bin"
cp "$work/file.bin" "$QUORVANE_PEER_NGINX_WWW/files/memory.bin"
cp "$work/file.bin" "$QUORVANE_PEER_NGINX_WWW/gzip/memory.bin"
cp "$work/file.bin" "$QUORVANE_PEER_FTP_ROOT/memory.bin"
chmod 644 "$QUORVANE_PEER_FTP_ROOT/memory.bin"
mkdir -p "$work/home/.ssh"
cp "$QUORVANE_PEER_SSHD_KNOWN_HOSTS" "$work/home/.ssh/known_hosts"
cp "$work/file.bin" "$work/local.bin"

# Prints the peak resident set in KiB of one run of the program.
peak() {
    HOME="$work/home" TMPDIR="$work" python3 -c '
import resource, subprocess, sys
subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$BUILD/quorvane" --headless compare "$@"
}
report() {
    local name="$1" kib="$2"
    awk -v n="$name" -v k="$kib" -v s="$size" \
        'BEGIN { printf "%-34s %7.1f MB  %.2f x the file\n", n, k * 1024 / 1e6, k * 1024 / s }'
}
report "local file (no fetch)" "$(peak "$work/file.bin" "$work/local.bin")"
report "HTTP" "$(peak "http://127.0.0.1:$QUORVANE_PEER_NGINX_HTTP_PORT/files/memory.bin" "$work/local.bin")"
report "HTTP, gzip-encoded body" "$(peak "http://127.0.0.1:$QUORVANE_PEER_NGINX_HTTP_PORT/gzip/memory.bin" "$work/local.bin")"
report "HTTPS (CA from SSL_CERT_FILE)" "$(SSL_CERT_FILE="$QUORVANE_PEER_NGINX_CA_PEM" peak "https://127.0.0.1:$QUORVANE_PEER_NGINX_CA_PORT/files/memory.bin" "$work/local.bin")"
report "SFTP" "$(peak "ssh://$QUORVANE_PEER_SSHD_USER@127.0.0.1:$QUORVANE_PEER_SSHD_PORT$work/file.bin" "$work/local.bin" --ssh-key "$QUORVANE_PEER_SSHD_CLIENT_KEY")"
report "FTP" "$(peak "ftp://127.0.0.1:$QUORVANE_PEER_FTP_PORT/memory.bin" "$work/local.bin")"
if [ -n "${QUORVANE_PEER_S3_ENDPOINT:-}" ]; then
    # s3rver checks the key id of a request, not its signature.
    stamp="$(date -u +%Y%m%dT%H%M%SZ)"
    curl -s -o /dev/null -X PUT --data-binary @"$work/file.bin" \
        "$QUORVANE_PEER_S3_ENDPOINT/$QUORVANE_PEER_S3_BUCKET/memory.bin" \
        -H "Authorization: AWS4-HMAC-SHA256 Credential=$QUORVANE_PEER_S3_ACCESS_KEY/${stamp:0:8}/us-east-1/s3/aws4_request, SignedHeaders=host;x-amz-date, Signature=00" \
        -H "x-amz-date: $stamp" -H "x-amz-content-sha256: UNSIGNED-PAYLOAD"
    report "S3 (s3rver)" "$(peak "s3://$QUORVANE_PEER_S3_BUCKET/memory.bin" "$work/local.bin" \
        --aws-access-key "$QUORVANE_PEER_S3_ACCESS_KEY" --aws-secret-key "$QUORVANE_PEER_S3_SECRET_KEY" \
        --aws-endpoint "$QUORVANE_PEER_S3_ENDPOINT" --aws-region us-east-1)"
fi
