function after_bytes(counter, bytes, command)
  % In the background: runs the shell command once the byte counter (a file of /sys/class/net) has
  % grown by bytes, watched every 10 ms for at most 30 s.
  system(sprintf(['(start=$(cat %s); for _ in $(seq 1 3000); do ' ...
                  '[ $(( $(cat %s) - start )) -gt %d ] && { %s; exit; }; ' ...
                  'sleep 0.01; done) &'], counter, counter, bytes, command));
end
