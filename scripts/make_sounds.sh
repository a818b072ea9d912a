#!/usr/bin/env bash
# Makes the 15 event sounds of data/Sound with sox: short tones of our own,
# one recipe per event, mono 16-bit 22050 Hz. Only sine, square and triangle
# waves (no noise, no dither), so running it again gives the same bytes.
# Usage: scripts/make_sounds.sh [output folder]   (default: data/Sound)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-"$here/../data/Sound"}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# tone <file> <seconds> <wave> <frequency or sweep> [gain dB]
tone() {
  sox -D -V1 -n -r 22050 -b 16 -c 1 "$1" synth "$2" "$3" "$4" gain "${5:--6}" fade t 0.005 "$2" 0.02
}
# silence <file> <seconds>
silence() {
  sox -D -V1 -n -r 22050 -b 16 -c 1 "$1" trim 0 "$2"
}
# join <output> <pieces...>
join() {
  local target=$1
  shift
  sox -D -V1 "$@" "$target"
}

# 100 start: rising major arpeggio
tone "$work/a.wav" 0.12 sine 523.25
tone "$work/b.wav" 0.12 sine 659.25
tone "$work/c.wav" 0.12 sine 783.99
tone "$work/d.wav" 0.30 sine 1046.50
join "$out/Intro.Wav" "$work/a.wav" "$work/b.wav" "$work/c.wav" "$work/d.wav"

# 101 button click: very short high tick
sox -D -V1 -n -r 22050 -b 16 -c 1 "$out/Click.Wav" synth 0.025 square 2000 gain -12 fade t 0.001 0.025 0.015

# 200 warning: two equal mid beeps
tone "$work/w.wav" 0.15 square 880 -14
silence "$work/s.wav" 0.08
join "$out/MsgWarning.Wav" "$work/w.wav" "$work/s.wav" "$work/w.wav"

# 201 error: low falling buzz
tone "$out/MsgError.Wav" 0.45 square 330-180 -14

# 300 job started: two rising notes
tone "$work/a.wav" 0.15 triangle 587.33
tone "$work/b.wav" 0.25 triangle 880
join "$out/WorkNew.Wav" "$work/a.wav" "$work/b.wav"

# 301 job finished: two falling notes
tone "$work/a.wav" 0.15 triangle 880
tone "$work/b.wav" 0.25 triangle 587.33
join "$out/WorkEnd.Wav" "$work/a.wav" "$work/b.wav"

# 400 pass hooked: short rising chirp
tone "$out/PassHook.Wav" 0.18 sine 600-1200

# 401 pass dropped: short falling chirp
tone "$out/PassDrop.Wav" 0.18 sine 1200-600

# 402 pass or point A begun: one high ping
tone "$out/PassBegin.Wav" 0.12 sine 1318.51

# 403 pass or point B ended: two high pings
tone "$work/a.wav" 0.08 sine 1318.51
silence "$work/s.wav" 0.05
join "$out/PassEnd.Wav" "$work/a.wav" "$work/s.wav" "$work/a.wav"

# 500 cross-track error, first level: one soft square pulse
tone "$out/DistError1.Wav" 0.20 square 740 -16

# 501 cross-track error, second level: three fast pulses, higher
tone "$work/a.wav" 0.07 square 988 -14
silence "$work/s.wav" 0.04
join "$out/DistError2.Wav" "$work/a.wav" "$work/s.wav" "$work/a.wav" "$work/s.wav" "$work/a.wav"

# 600 GNSS error, first level: low steady tone
tone "$out/GPSError1.Wav" 0.30 triangle 392

# 601 GNSS error, second level: low two-tone alarm
tone "$work/a.wav" 0.15 square 440 -14
tone "$work/b.wav" 0.15 square 349.23 -14
join "$out/GPSError2.Wav" "$work/a.wav" "$work/b.wav" "$work/a.wav" "$work/b.wav"

# 700 back: quick downward blip
tone "$out/Back.Wav" 0.08 sine 900-500
