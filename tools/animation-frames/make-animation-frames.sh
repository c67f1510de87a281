#!/usr/bin/env bash
# Draws the two animations the views show and writes each as one strip of frames,
# top to bottom, into resources/images/ (ImageMagick and the Liberation fonts):
#   home_logo_frames.png          120 frames of 300 x 35: the wordmark with a light passing over it
#   separation_menu_icon.png      61 x 54: the logo mark, still
#   separation_menu_frames.png    181 frames of 61 x 54: the logo mark appearing, lighting up and fading
# The program cuts the strips into frames when it loads them. Run it again after changing a drawing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$root/resources/images"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------------------
# The wordmark: two slashes and the letters, dark grey on nothing; a lighter band
# crosses it from left to right once per cycle.
letters=(K O V R A " " Z A D E R)
wordmark_frame() {
    local frame=$1 args=() x=64
    # The band's centre runs from -60 to 360 pixels over the 120 frames.
    local band=$(( -60 + frame * 420 / 119 ))

    shade() { # distance to the band -> r g b of the letter
        local d=$(( $1 - band )); d=${d#-}
        local lift=$(( d >= 60 ? 0 : (60 - d) * 100 / 60 ))
        echo "$(( 0x33 + (0x70 - 0x33) * lift / 100 )) $(( 0x36 + (0x75 - 0x36) * lift / 100 )) $(( 0x48 + (0x90 - 0x48) * lift / 100 ))"
    }

    read -r r g b < <(shade 20)
    args+=(-stroke "rgb($r,$(( g + 10 )),$(( b + 30 )))" -strokewidth 5 -draw "line 14,30 24,5" -draw "line 26,30 36,5" -stroke none)

    for letter in "${letters[@]}"; do
        if [ "$letter" != " " ]; then
            read -r r g b < <(shade $(( x + 8 )))
            args+=(-fill "rgb($r,$g,$b)" -annotate "+$x+28" "$letter")
        fi
        x=$(( x + 21 ))
    done

    convert -size 300x35 xc:none -font Liberation-Sans-Bold -pointsize 25 "${args[@]}" \
        "PNG32:$work/logo-$(printf %03d "$frame").png"
}

for frame in $(seq 0 119); do wordmark_frame "$frame"; done
convert "$work"/logo-*.png +repage -append +repage "PNG32:$out/home_logo_frames.png"

# ---------------------------------------------------------------------------
# The logo mark: a white chevron pointing right and four short strokes beside its
# tip, blue and orange above, red and purple below.
strokes=("65,155,249 42,20 50,10" "245,166,35 46,24 57,17" "233,75,75 46,30 57,37" "155,89,208 42,34 50,44")

mark_frame() { # output file, chevron alpha (0-100), then one alpha per stroke (0-100)
    local file=$1 chevron=$2; shift 2
    local args=(-stroke none -fill "rgba(255,255,255,$(awk "BEGIN{print $chevron/100}"))" -draw "polygon 10,11 16,5 38,27 16,49 10,43 26,27")
    local i=0

    for alpha in "$@"; do
        read -r colour from to <<< "${strokes[$i]}"
        args+=(-fill none -strokewidth 4 -stroke "rgba($colour,$(awk "BEGIN{print $alpha/100}"))" -draw "line ${from} ${to}")
        i=$(( i + 1 ))
    done

    convert -size 61x54 xc:none "${args[@]}" "PNG32:$file"
}

ramp() { # value at frame f of a ramp from 0 at a to 100 at b, clamped
    local f=$1 a=$2 b=$3
    if [ "$f" -le "$a" ]; then echo 0; elif [ "$f" -ge "$b" ]; then echo 100; else echo $(( (f - a) * 100 / (b - a) )); fi
}

mark_frame "$out/separation_menu_icon.png" 100 100 100 100 100

for f in $(seq 0 180); do
    # The chevron fades in (0-40) and out (140-180, nearly gone at the end); each
    # stroke fades in 15 frames after the one before and all fade out together.
    chevron=$(( $(ramp "$f" 0 40) - $(ramp "$f" 140 184) ))
    alphas=()
    for s in 0 1 2 3; do
        start=$(( 40 + s * 15 ))
        alphas+=($(( $(ramp "$f" "$start" $(( start + 12 ))) - $(ramp "$f" 110 135) )))
    done
    [ "$chevron" -lt 0 ] && chevron=0
    mark_frame "$work/mark-$(printf %03d "$f").png" "$chevron" "${alphas[@]}"
done
convert "$work"/mark-*.png +repage -append +repage "PNG32:$out/separation_menu_frames.png"

echo "written to $out"
