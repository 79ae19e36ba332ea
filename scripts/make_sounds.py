#!/usr/bin/env python3
"""Synthesises every sound the game plays and a short music loop, as 16-bit mono WAV files in
assets/Sounds/, and writes the sound player's template (assets/Resources/Audio/AudioManager.json)
with each clip's length. Plain Python, no packages: run it again after changing a sound."""
import json, math, os, random, struct, wave

RATE = 22050
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
rng = random.Random(7)


def env(t, length, attack=0.01, release=0.1):
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (length - t) / release) if release > 0 else 1.0
    return max(0.0, min(a, r))


def tone(freqs, length, shape="sine", vol=0.5, attack=0.01, release=0.1, glide=None, noise=0.0):
    out = []
    phase = [0.0] * len(freqs)
    for i in range(int(length * RATE)):
        t = i / RATE
        s = 0.0
        for k, f in enumerate(freqs):
            if glide:
                f = f * (glide ** (t / length))
            phase[k] += 2 * math.pi * f / RATE
            p = phase[k]
            if shape == "sine":
                s += math.sin(p)
            elif shape == "square":
                s += 0.6 if math.sin(p) >= 0 else -0.6
            elif shape == "saw":
                s += 0.8 * (((p / (2 * math.pi)) % 1.0) * 2 - 1)
            elif shape == "tri":
                x = (p / (2 * math.pi)) % 1.0
                s += 4 * abs(x - 0.5) - 1
        s /= max(1, len(freqs))
        if noise:
            s = s * (1 - noise) + (rng.random() * 2 - 1) * noise
        out.append(s * vol * env(t, length, attack, release))
    return out


def seq(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def silence(length):
    return [0.0] * int(length * RATE)


def mix(a, b):
    n = max(len(a), len(b))
    return [(a[i] if i < len(a) else 0) + (b[i] if i < len(b) else 0) for i in range(n)]


def write(name, samples):
    path = os.path.join(ROOT, "Sounds", name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))
    return {"path": "Sounds/" + name, "length": round(len(samples) / RATE, 3)}


N = lambda n: 440 * 2 ** ((n - 69) / 12)  # MIDI note to frequency

clips = {
    "gameWonSound": write("GameWon", seq(*[tone([N(n), N(n + 7)], 0.18, "tri", 0.5) for n in (72, 76, 79)], tone([N(84), N(88), N(91)], 0.7, "tri", 0.5, release=0.5))),
    "gameLostSound": write("GameLost", seq(*[tone([N(n)], 0.3, "saw", 0.35) for n in (67, 63, 60)], tone([N(55)], 0.8, "saw", 0.35, release=0.6))),
    "lostLifeSound": write("LostLife", tone([330], 0.35, "square", 0.35, glide=0.5)),
    "newWaveSound": write("NewWave", seq(tone([N(60), N(67)], 0.25, "saw", 0.4), tone([N(65), N(72)], 0.45, "saw", 0.4, release=0.3))),
    "waveClearedSound": write("WaveCleared", seq(tone([N(72)], 0.12, "tri", 0.5), tone([N(76)], 0.12, "tri", 0.5), tone([N(79)], 0.35, "tri", 0.5, release=0.25))),
    "creepReachDestinationSound": write("CreepReachDestination", tone([220, 233], 0.4, "square", 0.35, glide=0.6)),
    "towerDestroyedSound": write("TowerDestroyed", tone([90], 0.7, "sine", 0.8, glide=0.4, noise=0.6, release=0.5)),
    "towerConstructedSound": write("TowerConstructed", seq(tone([N(67)], 0.08, "square", 0.35), tone([N(74)], 0.2, "square", 0.35))),
    "towerConstructingSound": write("TowerConstructing", seq(*[tone([180], 0.06, "sine", 0.5, noise=0.5, release=0.04) + silence(0.06) for _ in range(3)])),
    "towerSoldSound": write("TowerSold", seq(tone([N(84)], 0.07, "sine", 0.45), tone([N(91)], 0.25, "sine", 0.45, release=0.2))),
    "towerUpgradedSound": write("TowerUpgraded", tone([N(60), N(64), N(67)], 0.5, "tri", 0.5, glide=2.0, release=0.2)),
    "abilityActivatedSound": write("AbilityActivated", tone([600, 900], 0.6, "sine", 0.45, glide=0.3, noise=0.15, release=0.4)),
    "energyFullSound": write("EnergyFull", seq(tone([N(79)], 0.1, "sine", 0.4), tone([N(86)], 0.3, "sine", 0.4, release=0.25))),
    "fpsModeSound": write("FPSMode", tone([200, 300], 0.4, "saw", 0.35, glide=3.0)),
    "fpsReloadSound": write("FPSReload", seq(tone([1200], 0.04, "square", 0.3, noise=0.4), silence(0.15), tone([900], 0.05, "square", 0.3, noise=0.4))),
    "fpsSwitchWeaponSound": write("FPSSwitchWeapon", tone([700], 0.1, "square", 0.3, noise=0.3, release=0.05)),
    "perkPurchasedSound": write("PerkPurchased", seq(*[tone([N(n)], 0.09, "tri", 0.45) for n in (72, 79, 84)], tone([N(88)], 0.3, "tri", 0.45, release=0.25))),
}

# A calm eight-bar loop: bass, pad chords and a little arpeggio, 96 beats a minute.
beat = 60 / 96
chords = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)] * 2
music = []
for bar, ch in enumerate(chords):
    pad = tone([N(n) for n in ch], 4 * beat, "tri", 0.16, attack=0.3, release=0.4)
    bass = seq(*[tone([N(ch[0] - 12)], beat, "sine", 0.35, release=0.2) for _ in range(4)])
    arp = seq(*[tone([N(ch[i % 3] + 12)], beat / 2, "sine", 0.12, release=0.15) for i in range(8)])
    music.extend(mix(mix(pad, bass), arp))
track = write("MusicLoop", music)

template = {
    "name": "AudioManager",
    "components": [dict({"type": "AudioManager", "musicList": [track], "playMusic": True, "shuffle": False}, **clips)],
}
with open(os.path.join(ROOT, "Resources", "Audio", "AudioManager.json"), "w") as f:
    json.dump(template, f, indent=2)
    f.write("\n")
print(f"{len(clips) + 1} sounds written to assets/Sounds")
