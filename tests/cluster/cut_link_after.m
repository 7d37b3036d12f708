function cut_link_after(counter, bytes, namespace)
  % In the background: takes the link of the server of namespace down once the byte counter (a
  % file of /sys/class/net) has grown by bytes, watched every 10 ms for at most 30 s.
  system(sprintf(['(start=$(cat %s); for _ in $(seq 1 3000); do ' ...
                  '[ $(( $(cat %s) - start )) -gt %d ] && { ip -n %s link set eth0 down; exit; }; ' ...
                  'sleep 0.01; done) &'], counter, counter, bytes, namespace));
end
