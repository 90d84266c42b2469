"""The behaviour suite's drivers (harness.driver), one module each; tests/behaviour/drivers.txt
lists them with the preset each runs in."""
