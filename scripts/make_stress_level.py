#!/usr/bin/env python3
"""Writes assets/scenes/Orvan_Stress_Wave.json: one wave of 20,000 creeps (tough enough that
nearly all of them live to walk the whole lane) on four long lanes,
turrets pre-built along both sides of every lane. Run it again after changing the numbers."""
import json
import os

LANES = 4
LANE_LENGTH = 480.0
LANE_GAP = 24.0
CREEPS_PER_LANE = 5000
TOWER_SPACING = 4.5  # along a lane, on each side
GRID = 1.5

objects = [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 120, -40], "rotation": [65, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 1000}]},
    {"name": "ResourceManager", "components": [{"type": "ResourceManager", "startingValueList": [230, 0]}]},
    {"name": "DamageTable", "components": [{"type": "DamageTable"}]},
    {"name": "BuildManager", "components": [{"type": "BuildManager", "buildMode": 0, "gridSize": GRID}]},
    {"name": "IndicatorControl", "components": [{"type": "IndicatorControl", "indicatorSelected": "ScenePrefab/TileIndicator",
        "indicatorCursor": "ScenePrefab/TileCursor", "rangeIndicator": "ScenePrefab/RangeIndicator",
        "rangeIndicatorCone": "ScenePrefab/RangeIndicatorCone"}]},
]
x0 = -LANE_LENGTH / 2
subwaves = []
tower_kinds = ["Towers/Cannon", "Towers/Cannon", "Towers/TeslaCoil"]
tower_count = 0
for lane in range(LANES):
    z = (lane - (LANES - 1) / 2) * LANE_GAP
    start, end = f"L{lane}Start", f"L{lane}End"
    objects.append({"name": start, "id": start, "position": [x0, 0.0, z]})
    objects.append({"name": end, "id": end, "position": [x0 + LANE_LENGTH, 0.0, z]})
    path = f"Lane{lane}"
    objects.append({"name": path, "id": path, "components": [{"type": "PathTD", "wpList": ["#" + start, "#" + end],
                                                             "createPathLine": False, "dynamicOffset": 0.4}]})
    for side in (-1, 1):
        pz = z + side * 3.75  # a strip two tiles deep, clear of the road
        objects.append({"name": f"Platform{lane}{'S' if side < 0 else 'N'}", "layer": 27,
                        "position": [0, -0.5, pz], "scale": [LANE_LENGTH, 1, 2 * GRID],
                        "components": [{"type": "PlatformTD"}, {"type": "BoxCollider"}]})
        n = int(LANE_LENGTH // TOWER_SPACING)
        for i in range(n):
            tx = x0 + (i + 0.5) * TOWER_SPACING
            objects.append({"name": f"T{lane}{side}_{i}", "prefab": tower_kinds[(i + lane) % len(tower_kinds)],
                            "position": [tx, 0, pz - side * 0.75]})
            tower_count += 1
    subwaves.append({"unit": "Creeps/Brute", "count": CREEPS_PER_LANE, "interval": 0.015, "delay": 0, "path": "#" + path,
                     "overrideHP": 100000})

objects.append({"name": "FPSControl", "prefab": "ScenePrefab/FPSControl"})
objects.append({"name": "SpawnManager", "components": [{"type": "SpawnManager", "spawnMode": "Round", "spawnLimit": "Finite",
                                                        "defaultPath": "#Lane0",
                                                        "waveList": [{"subWaveList": subwaves, "rscGainList": [0, 0],
                                                                      "duration": 600}]}]})
objects.append({"name": "GameControl", "components": [{"type": "GameControl", "playerLife": 1000000, "timeStep": 0.015,
                                                       "sellTowerRefundRatio": 0.5, "levelID": 5}]})

scene = {"comment": f"Stress level: one wave of {LANES * CREEPS_PER_LANE} creeps on {LANES} long lanes, "
                    f"{tower_count} turrets along them.", "objects": objects}
out = os.path.join(os.path.dirname(__file__), "..", "assets", "scenes", "Orvan_Stress_Wave.json")
with open(out, "w") as f:
    json.dump(scene, f, indent=1)
    f.write("\n")
print(out, tower_count, "towers")
