function bytes = received_bytes(link)
  % Bytes the client's namespace has received from the server at the far end of link.
  bytes = str2double(fileread(sprintf('/sys/class/net/%s/statistics/rx_bytes', link)));
end
