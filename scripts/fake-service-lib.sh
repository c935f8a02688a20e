# Shared by the scripts that run Quarrivale against the local fake service.
# Sourced; expects $scratch to exist.

# start_fake_service <stream file> <title>: sets $fake_port and $fake_pid.
start_fake_service() {
    rm -f "$scratch/port"
    "$(dirname "${BASH_SOURCE[0]}")/fake-video-service" --stream "$1" --title "$2" --port-file "$scratch/port" \
        --update-version "${UPDATE_VERSION:-1.3.0.0}" ${STREAM_NO_LENGTH:+--no-length} \
        --rate "${STREAM_RATE_KIB:-0}" &
    fake_pid=$!
    for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.05; done
    fake_port="$(cat "$scratch/port")"
}

# fake_youtube_dl <file>: a youtube-dl that describes the fake service's
# stream (youtube-dl's JSON, one stream holding picture and sound), or that
# fails with $YTDL_ERROR as its reason when that is set.
fake_youtube_dl() {
    if [ -n "${YTDL_ERROR:-}" ]; then
        printf '#!/bin/sh\necho "ERROR: %s" >&2\nexit 1\n' "$YTDL_ERROR" > "$1"
    else
        printf '#!/bin/sh\necho '"'"'{"url": "http://127.0.0.1:%s/stream"}'"'"'\n' "$fake_port" > "$1"
    fi
    chmod +x "$1"
}

# make_clip <file> <seconds>: a clip of test picture and tone.
make_clip() {
    ffmpeg -v error -y -f lavfi -i "testsrc=size=640x360:rate=25:duration=$2" \
        -f lavfi -i "sine=frequency=440:duration=$2" -c:v libx264 -preset ultrafast \
        -pix_fmt yuv420p -c:a aac -shortest -f mp4 "$1"
}
