function kib = resident_kib (field)
  % A memory figure of this process from /proc/self/status, in KiB: "VmRSS" now, "VmHWM" its peak.
  status = fileread ("/proc/self/status");
  kib = str2double (regexp (status, [field ":\\s*(\\d+)"], "tokens", "once"){1});
endfunction
