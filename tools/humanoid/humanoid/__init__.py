"""The demo's mercenaries posed and written in code, one module for each part of
the work; humanoid_gltf.py beside this package runs it."""
