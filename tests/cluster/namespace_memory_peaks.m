function peaks = namespace_memory_peaks(sampler)
  % Stops the sampler of namespace_memory_sampler and gives, per namespace, the largest sum of its
  % processes' proportional set sizes it saw, in bytes.
  fclose(fopen(fullfile(sampler.folder, 'stop'), 'w'));
  num = numel(sampler.namespaces);
  peaks = zeros(1, num);
  for n = 1:num
    for wait = 1:100
      if exist(fullfile(sampler.folder, sprintf('%d.done', n)), 'file')
        break;
      end
      pause(0.05);
    end
    peaks(n) = 1024 * str2double(fileread(fullfile(sampler.folder, sprintf('%d', n))));
  end
  confirm_recursive_rmdir(false, 'local');
  rmdir(sampler.folder, 's');
end
