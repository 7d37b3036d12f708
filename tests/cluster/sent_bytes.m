function bytes = sent_bytes(link)
  % Bytes the client's namespace has sent towards the server at the far end of link.
  bytes = str2double(fileread(sprintf('/sys/class/net/%s/statistics/tx_bytes', link)));
end
