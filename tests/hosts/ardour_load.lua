-- Run by ardour7-lua: a session on the "None (Dummy)" backend with one audio track per entry of
-- AUROLEN_INPUTS, each carrying Gyrelle Aurolen in the format AUROLEN_FORMAT. Sets parameters
-- (normalised) on every track and reads the tracks' meters.
-- Environment: AUROLEN_SESSION_DIR (required), AUROLEN_LUA_DIR (this folder), AUROLEN_FORMAT
-- ("VST3" or "LV2", VST3), AUROLEN_INPUTS (the tracks' input counts, "2"; "1 2" makes a mono and
-- a stereo track), AUROLEN_SIGNAL (dummy capture signal, "Sine Wave"), AUROLEN_PARAMS (stages
-- separated by "|", each "Label=value;Label=value"; the meters are read after each stage),
-- AUROLEN_SETTLE (seconds before metering, 1). Prints PLUGIN, IO, PARAMETER, SET, METER, ACTIVE
-- and DONE lines, each naming its track by its input count.
local common = dofile(os.getenv("AUROLEN_LUA_DIR") .. "/ardour_common.lua")
local emit = common.emit
local dir = os.getenv("AUROLEN_SESSION_DIR")
local format = os.getenv("AUROLEN_FORMAT") or "VST3"
local inputs = os.getenv("AUROLEN_INPUTS") or "2"
local signal = os.getenv("AUROLEN_SIGNAL") or "Sine Wave"
local params = os.getenv("AUROLEN_PARAMS") or ""
local settle = tonumber(os.getenv("AUROLEN_SETTLE") or "1")

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then emit("ERROR", "the dummy backend is missing") quit() end
backend:set_device_name(signal)
if not create_session(dir, "aurolen", 48000) then emit("ERROR", "no session") quit() end

-- Each track: its name (the input count), the track, the plug-in and its controls by label.
local tracks = {}
for n in string.gmatch(inputs, "%d+") do
  local track = Session:new_audio_track(tonumber(n), 2, nil, 1, "In" .. n, ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  local proc = common.new_plugin(format)
  if proc:isnil() then emit("ERROR", "the " .. format .. " was not found") close_session() quit() end
  if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then
    emit("ERROR", "the " .. format .. " was not added") close_session() quit()
  end
  -- Hear the input while stopped.
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

  local controls = common.controls(proc)
  local count = 0
  for _, label in ipairs(common.names) do if controls[label] then count = count + 1 end end
  local insert = proc:to_insert()
  emit("PLUGIN", n, insert:plugin(0):name(), count)
  emit("IO", n, insert:input_streams():n_audio(), insert:output_streams():n_audio())
  tracks[#tracks + 1] = { name = n, track = track, proc = proc, controls = controls }
end

for _, t in ipairs(tracks) do
  for _, label in ipairs(common.names) do
    local ac = t.controls[label]
    if ac then emit("PARAMETER", t.name, label, common.normalised(ac)) end
  end
end

local function apply(stage)
  for label, setting in string.gmatch(stage, "([^=;]+)=([^;]+)") do
    for _, t in ipairs(tracks) do
      local ac = t.controls[label]
      if ac == nil then emit("ERROR", "no parameter " .. label) else
        common.set_normalised(ac, tonumber(setting))
        emit("SET", t.name, label, setting, common.normalised(ac))
      end
    end
  end
end

-- Each track's peak meter averaged over half a second.
local function meter()
  sleep(settle)
  local reads = 10
  local sums = {}
  for k = 1, #tracks do sums[k] = { 0, 0 } end
  for r = 1, reads do
    for k, t in ipairs(tracks) do
      for ch = 0, 1 do
        sums[k][ch + 1] = sums[k][ch + 1] + t.track:peak_meter():meter_level(ch, ARDOUR.MeterType.MeterPeak)
      end
    end
    sleep(0.05)
  end
  for k, t in ipairs(tracks) do emit("METER", t.name, sums[k][1] / reads, sums[k][2] / reads) end
end

local stage = 0
for settings in string.gmatch(params, "[^|]+") do
  stage = stage + 1
  apply(settings)
  meter()
end
if stage == 0 then meter() end
for _, t in ipairs(tracks) do emit("ACTIVE", t.name, t.proc:active()) end
close_session()
emit("DONE")
