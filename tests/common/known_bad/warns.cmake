# A check that passes but warns: its test must still fail.
message(WARNING "planted warning")
