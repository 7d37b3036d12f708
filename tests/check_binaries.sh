#!/usr/bin/env bash
echo "binary checks not written yet" >&2
exit 1
